// NoticeWindow "Печать извещений": the notice prints for the entrance, the register and the year.
#pragma once

#include "notices/windows/notice_desk.h"
#include "shell/base/workstation_window.h"

#include <functional>

class QLineEdit;
class QPushButton;

namespace notices {

// Five prints, each a button "ОК" beside its caption, and "Настроить фильтр печати", which
// opens the settings dialog on its "Печать" page. A print that showed its preview sets the
// printed flag (the hidden Edit1, "0" whenever the window is shown) and closes the window; the
// charge date is offered then, in the form the print needs. A print that failed says why,
// leaves the flag and the window open and offers nothing.
class NoticeWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    NoticeWindow(const shell::ShellContext& context, NoticeDesk desk,
                 std::function<void()> openPrintSettings);

    bool printed() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void print(NoticeKind kind);

    NoticeDesk m_desk;
    std::function<void()> m_openPrintSettings;
    QLineEdit* m_printed = nullptr; // Edit1
    NoticeKind m_kind = NoticeKind::Entrance;
};

} // namespace notices
