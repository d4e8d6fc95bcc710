// The disconnected apartments DisconnectedWindow.
#include "lists/windows/disconnected_window.h"

#include "lists/core/list_filter.h"
#include "lists/core/list_statements.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/money_line_edit.h"
#include "platform/ui/window_parts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lists {

// Form number 14 is the key under which the base keeps the window's size; the base also makes the
// grid and the count label, which this constructor only places, with the filter row beneath them.
DisconnectedWindow::DisconnectedWindow(const shell::ShellContext& context)
    : ListWindow(context, {QStringLiteral("TForm14"), QStringLiteral("Отключенные квартиры"), 14,
                           QStringLiteral("DBGridEh1"), shell::GridColumns::disconnected(),
                           QStringLiteral("Label6")}) {
    resize(741, 386);
    ui::DbGrid* list = grid();
    // With this policy the grid's own actions form its right-click menu, so the edit action added
    // here is that menu's only item.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* edit = new QAction(QStringLiteral("Редактировать выбранного абонента"), list);
    edit->setObjectName(QStringLiteral("N1"));
    list->addAction(edit);

    m_overpayment = new ui::MoneyLineEdit(this);
    // The field starts at 0, so OK pressed at once keeps the apartments whose debt is zero or
    // negative.
    m_overpayment->setText(QStringLiteral("0"));
    m_overpayment->setObjectName(QStringLiteral("Edit1"));
    // Digits, a leading minus sign and a decimal comma or point; Backspace and the editing keys pass.
    m_overpayment->setKeys(ui::MoneyLineEdit::Keys::Signed);
    QPushButton* ok = ui::pushButton(this, QStringLiteral("BitBtn2"), QStringLiteral("ОК"));
    QPushButton* resetButton = ui::pushButton(this, QStringLiteral("BitBtn3"), QStringLiteral("Сброс"));
    QPushButton* printButton =
        ui::pushButton(this, QStringLiteral("BitBtn1"), QStringLiteral("Печать"),
                       QStringLiteral("Нажмите для печати списка отключенных квартир"));

    auto* countRow = new QHBoxLayout;
    auto* countCaption = new QLabel(QStringLiteral("Количество абонентов"), this);
    countCaption->setObjectName(QStringLiteral("Label5"));
    countRow->addWidget(countCaption);
    countRow->addWidget(countLabel());
    countRow->addStretch(1);
    auto* filterRow = new QHBoxLayout;
    auto* filterCaption = new QLabel(QStringLiteral("Выбрать абонентов с переплатой больше"), this);
    filterCaption->setObjectName(QStringLiteral("Label1"));
    auto* roubles = new QLabel(QStringLiteral("руб."), this);
    roubles->setObjectName(QStringLiteral("Label2"));
    filterRow->addWidget(filterCaption);
    filterRow->addWidget(m_overpayment);
    filterRow->addWidget(roubles);
    filterRow->addWidget(ok);
    filterRow->addWidget(resetButton);
    filterRow->addStretch(1);
    filterRow->addWidget(printButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(countRow);
    layout->addLayout(filterRow);
    setDefaultButton(ok);

    connect(ok, &QPushButton::clicked, this, &DisconnectedWindow::applyFilter);
    connect(resetButton, &QPushButton::clicked, this, &DisconnectedWindow::reset);
    connect(printButton, &QPushButton::clicked, this, &DisconnectedWindow::print);
    connect(edit, &QAction::triggered, this, &DisconnectedWindow::editCurrentSubscriber);
}

// The base reads this on every non-spontaneous show, so reopening drops any filter applied earlier
// and lists every disconnected apartment again.
QString DisconnectedWindow::firstStatement() const {
    return DisconnectedStatements::kAll;
}

void DisconnectedWindow::applyFilter() {
    // Typed "12,5", the value is bound as "12.50" and the list keeps apartments with -debt >=
    // 12.50, that is a debt of -12.50 or less; text that is not a number leaves the list as it
    // was.
    const std::optional<QString> value = filterNumber(m_overpayment->text());
    if (!value) {
        refuseFilterValue();
        return;
    }
    // switchList throws before the grid is given the new data set, so a failed statement is
    // reported through the dialogs and the previous list stays shown.
    ui::guarded(dialogs(), [&] {
        switchList(DisconnectedStatements::kOverpaymentAtLeast, {{QStringLiteral("pereplata"), *value}});
    });
}

void DisconnectedWindow::reset() {
    // Only the statement is reset; the field keeps the value last typed.
    ui::guarded(dialogs(), [this] { switchList(DisconnectedStatements::kAll); });
}

void DisconnectedWindow::print() {
    // The margin works out to 0.7874 × 25.4 ≈ 20 mm on each side; the two line breaks leave a gap
    // under the heading.
    printGrid(kPrintHeading + QStringLiteral("\n\n"), QFont(QStringLiteral("Tahoma"), 12, QFont::Bold),
              QFont(QStringLiteral("Times New Roman"), 9), 0.7874 * 25.4);
}

} // namespace lists
