// The debt status DebtStatusWindow.
#include "debts/windows/debt_status_window.h"

#include "billing/clock.h"
#include "debts/core/debt_statements.h"
#include "debts/core/paid_up_to.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/db_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "shell/core/workstation.h"

#include <QFormLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace debts {

namespace {

// Each status text is bound to one column of the dataset and can be selected with the mouse but
// not edited.
ui::DbText* field(QWidget* parent, const QString& name, db::DataSet* data, const QString& column) {
    auto* text = new ui::DbText(parent);
    text->setObjectName(name);
    text->bind(data, column);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return text;
}

} // namespace

DebtStatusWindow::DebtStatusWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm34"), QStringLiteral("Оплачено по...")) {
    // The dataset has no statement yet; readStatus sets it and its parameter each time the window
    // opens.
    m_status = std::make_unique<db::DataSet>(workstation().session());
    m_status->setKeyField(QStringLiteral("id_abonenta"));

    ui::DbText* name = field(this, QStringLiteral("DBText1"), m_status.get(), QStringLiteral("fio"));
    QFont heading = name->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    name->setFont(heading);
    // The date is computed, not a column, so this field is unbound and only showPaidUpTo fills it.
    m_paidUpTo = new QLineEdit(this);
    m_paidUpTo->setObjectName(QStringLiteral("DBDateTimeEditEh2"));
    m_paidUpTo->setReadOnly(true);
    m_paidUpTo->setPlaceholderText(QStringLiteral("ДД/ММ/ГГГГ"));
    // Wide enough for a whole date with the frame's margins, so the answer is never cut.
    QStyleOptionFrame frame;
    frame.initFrom(m_paidUpTo);
    // The style adds the frame's margins to the width of a sample date plus two placeholder
    // letters, giving the smallest width that shows a whole date.
    m_paidUpTo->setMinimumWidth(m_paidUpTo->style()
                                    ->sizeFromContents(QStyle::CT_LineEdit, &frame,
                                                       QSize(m_paidUpTo->fontMetrics().horizontalAdvance(
                                                                 QStringLiteral("00/00/0000ДД")),
                                                             m_paidUpTo->fontMetrics().height()),
                                                       m_paidUpTo)
                                    .width());
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    setDefaultButton(close);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Долг"),
                 field(this, QStringLiteral("DBText2"), m_status.get(), QStringLiteral("xxx")));
    form->addRow(QStringLiteral("Абон плата"),
                 field(this, QStringLiteral("DBText3"), m_status.get(), QStringLiteral("some_value")));
    form->addRow(QStringLiteral("Дата начала начислений"),
                 field(this, QStringLiteral("DBText4"), m_status.get(), QStringLiteral("data_zakld")));
    form->addRow(QStringLiteral("Оплачено по"), m_paidUpTo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addLayout(form);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

DebtStatusWindow::~DebtStatusWindow() {
    // Runs in the destructor body, before the member m_status is destroyed.
    deleteWidgets();
}

void DebtStatusWindow::readStatus() {
    const settings::WorkstationSettings& s = workstationSettings();
    const billing::ChargingMode mode =
        s.chargingInArrears() ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance;
    db::DataSet& subscribers = workstation().subscribers();
    // With the subscribers list closed or no row current, a null value is bound as the account.
    const QVariant account = subscribers.isOpen() && subscribers.currentRow() >= 0
                                 ? subscribers.fieldValue(QStringLiteral("id_abonenta"))
                                 : QVariant();
    // The charging mode and months per notice are read from the settings at each opening, so a
    // change takes effect the next time; the dataset is closed before its statement and parameter
    // change.
    m_status->close();
    m_status->setSelectSql(DebtorStatements::debtStatus(mode, s.monthsPerNotice()));
    m_status->setParam(QStringLiteral("id_abonenta"), account);
    m_status->open();
}

void DebtStatusWindow::showPaidUpTo() {
    m_paidUpTo->clear();
    // The field stays empty, as cleared above.
    if (!m_status->isOpen() || m_status->currentRow() < 0)
        return; // no subscriber: nothing to tell
    const settings::WorkstationSettings& settings = workstationSettings();
    const DebtStatus status = DebtStatus::fromRow(
        [&](const QString& column) { return m_status->fieldValue(column); },
        [&](const QString& column) { return m_status->fieldMoney(column); },
        settings.chargingInArrears() ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance,
        settings.monthsPerNotice());
    // Without a tariff or benefit there is no debt and no fee: the fields say why. In arrears
    // before the months a notice bills are charged, the debt is the whole one (see shownDebt).
    if (!status.missing.isEmpty()) {
        // Both the debt and the fee texts are overwritten with the reason, in place of their bound
        // values.
        for (const char* name : {"DBText2", "DBText3"})
            if (auto* text = findChild<ui::DbText*>(QString::fromLatin1(name)))
                text->setText(status.missing);
    } else if (auto* text = findChild<ui::DbText*>(QStringLiteral("DBText2"))) {
        // The bound xxx is replaced by shownDebt, which in arrears before the billed months are
        // charged is the whole debt.
        text->setText(status.shownDebt().toLocaleString());
    }
    const PaidUpTo paid = status.paidUpTo(billing::Clock::today());
    // An invalid date leaves the field empty, so its placeholder shows.
    if (paid.date.isValid())
        m_paidUpTo->setText(paid.date.toString(QStringLiteral("dd/MM/yyyy")));
    m_paidUpTo->setCursorPosition(0); // the date read from its start
    // The message comes after the date has been written, so the field already holds its answer.
    if (paid.notice != PaidUpToNotice::None)
        dialogs().message(QStringLiteral("Внимание"), paidUpToMessage(paid.notice));
}

void DebtStatusWindow::showEvent(QShowEvent* event) {
    // Only a show the application asks for counts as an opening; a spontaneous one, such as a
    // restore by the window system, reads nothing again.
    const bool opening = !event->spontaneous();
    if (opening) {
        ui::guarded(dialogs(), [&] { readStatus(); });
    }
    // showPaidUpTo also runs when reading failed; its own check of the open state and current row
    // then leaves the field empty.
    shell::WorkstationWindow::showEvent(event);
    // Once per opening: the date follows from what was just read.
    if (opening)
        showPaidUpTo();
}

void DebtStatusWindow::hideEvent(QHideEvent* event) {
    // A hide the application asks for releases the status rows; a spontaneous one keeps them for
    // when the window comes back.
    if (!event->spontaneous())
        m_status->close();
    shell::WorkstationWindow::hideEvent(event);
}

} // namespace debts
