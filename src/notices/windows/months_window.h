// MonthsWindow "Выбор месяцев для печати": notices of the chosen subscribers for the months ticked.
#pragma once

#include "notices/windows/notice_desk.h"
#include "shell/base/workstation_window.h"

#include <QList>

class QCheckBox;
class QLineEdit;

namespace notices {

// Twelve month boxes (CheckBox1 "Январь" ... CheckBox12 "Декабрь", two columns of six) and
// "Распечатать" (BitBtn1). The print bills the subscribers highlighted in the main window's
// subscriber grid for the months ticked and lists those months (also in the hidden Edit1). With
// nobody highlighted or no month ticked it says so and stays open; otherwise it clears the
// highlight and closes, printed or failed. The ticks stay for the next opening.
class MonthsWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    MonthsWindow(const shell::ShellContext& context, NoticeDesk desk);

    // The months ticked, 1..12 in calendar order.
    QList<int> tickedMonths() const;

private:
    void printChosen();

    NoticeDesk m_desk;
    QList<QCheckBox*> m_months;
    QLineEdit* m_list = nullptr; // Edit1
};

} // namespace notices
