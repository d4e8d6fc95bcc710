// MonthsWindow "Выбор месяцев для печати".
#include "notices/windows/months_window.h"

#include "billing/period_text.h"
#include "platform/ui/guarded.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace notices {

MonthsWindow::MonthsWindow(const shell::ShellContext& context, NoticeDesk desk)
    : shell::WorkstationWindow(context, QStringLiteral("TForm39"),
                               QStringLiteral("Выбор месяцев для печати")),
      m_desk(std::move(desk)) {
    auto* grid = new QGridLayout(this);
    for (int month = 1; month <= 12; ++month) {
        auto* box = new QCheckBox(billing::PeriodText::monthName(month), this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(month));
        // Month m goes to row (m-1)%6 and column (m-1)/6: July gives row 0, column 1, so January
        // to June fill the first column and July to December the second.
        grid->addWidget(box, (month - 1) % 6, (month - 1) / 6);
        // The boxes are appended in calendar order, and tickedMonths depends on index i standing
        // for month i+1.
        m_months << box;
    }
    m_list = new QLineEdit(this);
    m_list->setObjectName(QStringLiteral("Edit1"));
    // Edit1 stays hidden in row 7; printChosen fills it with the months' text before printing.
    m_list->setVisible(false);
    auto* print = new QPushButton(QStringLiteral("Распечатать"), this);
    print->setObjectName(QStringLiteral("BitBtn1"));
    grid->addWidget(print, 6, 0, 1, 2);
    grid->addWidget(m_list, 7, 0, 1, 2);
    connect(print, &QPushButton::clicked, this, ui::guardedSlot(dialogs(), [this] { printChosen(); }));
    // Enter on a month box prints, as on the button.
    setDefaultButton(print);
}

QList<int> MonthsWindow::tickedMonths() const {
    QList<int> months;
    for (int i = 0; i < m_months.size(); ++i)
        if (m_months[i]->isChecked())
            months << i + 1;
    return months;
}

void MonthsWindow::printChosen() {
    // The checks run in order: nobody highlighted first, then no month ticked. Either one returns
    // with the window open and the highlight untouched.
    NoticeRequest request = m_desk.request(NoticeKind::SelectedMonths);
    request.accounts = m_desk.selection().accounts();
    if (request.accounts.isEmpty()) {
        ui::showFailure(dialogs(), nobodyChosenMessage());
        return;
    }
    request.monthsTicked = tickedMonths();
    if (request.monthsTicked.isEmpty()) {
        ui::showFailure(dialogs(), noMonthTickedMessage());
        return;
    }
    m_list->setText(tickedMonthsText(request.monthsTicked));
    const bool printed = m_desk.print(request, this);
    // From here on the highlight is cleared and the window accepted whatever print returned; the
    // charge date is offered only after the window has closed.
    m_desk.selection().clearAll();
    accept();
    if (printed)
        m_desk.offerChargeDate(NoticeKind::SelectedMonths);
}

} // namespace notices
