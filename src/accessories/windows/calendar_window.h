// CalendarWindow "Календарь": a month calendar that shows today whenever it comes up.
#pragma once

#include "shell/base/workstation_window.h"

class QCalendarWidget;

namespace accessories {

// A tool window of 667 × 446 centred on the screen, filled by the calendar (white background,
// maroon title, grey month). Each activation sets the calendar to today. It is closed with its
// close box (or Escape).
class CalendarWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit CalendarWindow(const shell::ShellContext& context);

    void open();
    QCalendarWidget* calendar() const { return m_calendar; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showToday();

    QCalendarWidget* m_calendar = nullptr;
};

} // namespace accessories
