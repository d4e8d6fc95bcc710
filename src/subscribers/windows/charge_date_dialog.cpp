// The charge date dialog: stores data_nachis of the current entrance or of every entrance.
#include "subscribers/windows/charge_date_dialog.h"

#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/guarded.h"
#include "shell/core/workstation.h"
#include "subscribers/core/charge_dates.h"
#include "subscribers/core/entrance_statements.h"

#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace subscribers {

// The record holds one entrance read by kEntrance, and posting an edited row goes through the
// charge-date statement.
ChargeDateDialog::ChargeDateDialog(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm26"), QString()),
      m_record(std::make_unique<db::DataSet>(context.workstation.session(), sql::kEntrance)) {
    m_record->setKeyField(QStringLiteral("id_podezd"));
    m_record->setInsertSql(sql::kEntranceInsert);
    m_record->setModifySql(sql::kEntranceChargeDateModify);
    m_record->setDeleteSql(sql::kEntranceDelete);
    m_record->setWriteTopic(db::Topic::Entrances, QStringLiteral("id_podezd"));

    auto* dateLabel = new QLabel(QStringLiteral("Дата начисления"), this);
    dateLabel->setObjectName(QStringLiteral("Label2"));
    m_date = new ui::DbDateEdit(this);
    m_date->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // With no current entrance the date still serves the all-entrances form.
    m_date->setKeepDateWithoutRow(true);
    // The date editor edits data_nachis of the record's current row, so a date set here leaves the
    // record in edit state until it is posted or cancelled.
    m_date->bind(m_record.get(), QStringLiteral("data_nachis"));
    auto* single = new QLabel(QStringLiteral("Сохранить дату начисления для подъезда?"), this);
    single->setObjectName(QStringLiteral("Label1"));
    auto* all = new QLabel(QStringLiteral("Сохранить дату начисления для всех подъездов?"), this);
    all->setObjectName(QStringLiteral("Label3"));
    // No button is auto-default, so Enter reaches only the default button that setAllEntrancesMode
    // picks.
    auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* singleOk = button(QStringLiteral("BitBtn1"), QStringLiteral("ОК"));
    QPushButton* allOk = button(QStringLiteral("BitBtn3"), QStringLiteral("ОК"));
    QPushButton* cancel = button(QStringLiteral("BitBtn2"), QStringLiteral("Отмена"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(m_date, 0, 1);
    // Both labels share one cell and both OK buttons share another; setAllEntrancesMode shows
    // exactly one of each pair.
    grid->addWidget(single, 1, 0, 1, 2);
    grid->addWidget(all, 1, 0, 1, 2);
    grid->addWidget(singleOk, 2, 0);
    grid->addWidget(allOk, 2, 0);
    grid->addWidget(cancel, 2, 1);
    m_singleLabel = single;
    m_singleOk = singleOk;
    m_allLabel = all;
    m_allOk = allOk;
    // A new dialog starts in the one-entrance form.
    setAllEntrancesMode(false);

    connect(singleOk, &QPushButton::clicked, this, &ChargeDateDialog::storeForCurrent);
    connect(allOk, &QPushButton::clicked, this, &ChargeDateDialog::storeForAll);
    connect(cancel, &QPushButton::clicked, this, &ChargeDateDialog::cancelDate);
}

ChargeDateDialog::~ChargeDateDialog() {
    deleteWidgets();
}

void ChargeDateDialog::setAllEntrancesMode(bool all) {
    m_all = all;
    m_singleLabel->setVisible(!all);
    m_singleOk->setVisible(!all);
    m_allLabel->setVisible(all);
    m_allOk->setVisible(all);
    // Enter in the date stores it, for the entrance or for all, whichever form is shown.
    setDefaultButton(all ? m_allOk : m_singleOk);
}

void ChargeDateDialog::followCurrentEntrance() {
    db::DataSet& main = workstation().entrances();
    // With no open entrance list or no current row, the id is a null QVariant and the record is
    // refreshed with that.
    const int row = main.isOpen() ? main.currentRow() : -1;
    const QVariant id = row >= 0 ? main.value(row, QStringLiteral("id_podezd")) : QVariant();
    if (m_record->isOpen() && m_record->param(QStringLiteral("id_podezd")) == id &&
        m_record->state() != db::DataSetState::Browse)
        return; // a date set for this entrance is pending
    // Otherwise an unposted date of another entrance is discarded before the parameter changes and
    // the row is read again.
    m_record->cancel();
    m_record->setParam(QStringLiteral("id_podezd"), id);
    m_record->refresh();
}

void ChargeDateDialog::setChargeDate(const QDate& date) {
    // The record is pointed at the current entrance before the date is set, so the date lands in
    // that entrance's row rather than being lost to the cancel and refresh of a switch.
    ui::guarded(dialogs(), [&] { followCurrentEntrance(); });
    m_date->setNullableDate(date);
}

int ChargeDateDialog::offer(bool allEntrances, const QDate& date) {
    // The form is set before the modal showing, so the default button matches the print's form.
    setAllEntrancesMode(allEntrances);
    setChargeDate(date);
    return dialogs().showModal(this);
}

QDate ChargeDateDialog::chargeDate() const {
    return m_date->nullableDate();
}

void ChargeDateDialog::storeForCurrent() {
    // The record is posted only when it is in edit state; in any other state nothing is written
    // and the dialog still accepts. If the post fails, the dialog stays open.
    if (!ui::guarded(dialogs(), [&] {
            if (m_record->state() == db::DataSetState::Edit)
                m_record->post();
        }))
        return;
    accept();
}

void ChargeDateDialog::storeForAll() {
    // The shown date is captured before the record's pending edit is cancelled, and that captured
    // value is what every entrance receives.
    const QDate date = chargeDate();
    if (!ui::guarded(dialogs(), [&] {
            m_record->cancel(); // every entrance gets the date, this one included
            ChargeDates::setForAllEntrances(workstation().session(), date);
        }))
        return;
    // After a store for all, the dialog falls back to the one-entrance form, so a showing that
    // does not go through offer starts in that form.
    setAllEntrancesMode(false);
    accept();
}

void ChargeDateDialog::cancelDate() {
    // The pending date is discarded, so nothing is written and the dialog rejects.
    m_record->cancel();
    reject();
}

void ChargeDateDialog::showEvent(QShowEvent* event) {
    // Only a show made by the program, not one from the window system, loads the entrance, and
    // only when the record is closed, so a record already prepared by setChargeDate keeps its
    // pending date.
    if (!event->spontaneous() && !m_record->isOpen()) {
        ui::guarded(dialogs(), [&] { followCurrentEntrance(); });
    }
    ui::BaseWindow::showEvent(event);
}

void ChargeDateDialog::hideEvent(QHideEvent* event) {
    // A hide made by the program drops any unposted date so it cannot carry over to the next
    // showing, while a hide from the window system keeps it.
    if (!event->spontaneous())
        m_record->cancel();
    ui::BaseWindow::hideEvent(event);
}

} // namespace subscribers
