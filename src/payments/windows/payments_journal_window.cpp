// The payments journal PaymentsJournalWindow.
#include "payments/windows/payments_journal_window.h"

#include "payments/core/payment_recorder.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/report/grid_print_layout.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/statement_wait.h"
#include "platform/ui/tab_order.h"
#include "platform/ui/whole_values.h"
#include "platform/ui/window_parts.h"
#include "shell/base/address_navigator.h"
#include "shell/core/workstation.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>

namespace payments {

namespace {

// The grid's layout is saved under this section on hide and restored from it on show. One constant
// keeps the two paired.
const QString kGridSection = QStringLiteral("Form18DBGridEh2");
// Key under which the window's size is kept (keepSize, sizeKept). While nothing is kept under it,
// showEvent sizes the window to the grid's columns.
constexpr int kSizeForm = 18;

// The journal grid's columns and the settings boxes that show or hide them.
struct JournalColumn {
    // Dataset column name: it names the grid column, its visibility switch and the whole-value
    // list entry.
    const char* field;
    const char* title;
    // Index passed to workstationSettings().columnVisible. It is not a position in the grid.
    int checkBox;
};
// The array order is the grid's column order. summa_platega is the one column given a sum footer,
// which m_total and the print footer read.
const JournalColumn kColumns[] = {
    {"id_abonenta", "Л. счет", 38},
    {"data_platega", "Дата платежа", 39},
    {"summa_platega", "Платеж руб.", 40},
    {"fio", "ФИО абонента", 41},
    {"city", "Город", 42},
    {"street", "Улица", 43},
    {"n_dom_s_literoy", "Дом", 44},
    {"korpus", "Корпус", 45},
    {"n_kvartiri", "Квартира", 46},
    {"n_kvartiri_liter", "Литера квартиры", 98},
    {"prizn", "Место оплаты", 47},
};

} // namespace

// Construction order matters. The navigator and lists come first, and buildGrids comes last, so
// m_grid is still null while firstStatements runs and the grid part there is skipped.
PaymentsJournalWindow::PaymentsJournalWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm18"), QStringLiteral("Платежи")) {
    db::Session& session = workstation().session();
    // The entrances follow the street by its name as the journal opens; a click in the city or
    // street grid makes them follow the city, or the street by its id.
    shell::AddressListShape shape;
    shape.apartments = true;
    shell::AddressControls controls;
    controls.entrancesFollowCity = true;
    controls.entrancesFollowStreet = shell::EntranceLink::StreetId;
    controls.apartmentFollowsList = true;
    m_address = new shell::AddressNavigator(session, shape, controls, this);
    m_places = std::make_unique<db::DataSet>(session, JournalStatements::kPlaces);
    // A keyed placeholder that firstStatements replaces at once with the apartment-linked list.
    m_payments = std::make_unique<db::DataSet>(session);
    m_payments->setKeyField(QStringLiteral("oplata_id"));
    firstStatements();
    keepSize(kSizeForm);
    setSizeGripEnabled(true);
    // buildGrids binds the grid to the list firstStatements has just made.
    buildGrids();
}

PaymentsJournalWindow::~PaymentsJournalWindow() {
    deleteWidgets();
}

void PaymentsJournalWindow::buildGrids() {
    QVector<ui::GridColumn> columns;
    for (const JournalColumn& c : kColumns) {
        ui::GridColumn column(QString::fromLatin1(c.field), QString::fromUtf8(c.title));
        // Matched by field name. updateSummary and print read this footer under the same name.
        if (column.field == QLatin1String("summa_platega"))
            column.footer = ui::FooterKind::Sum;
        columns << column;
    }
    m_grid = new ui::DbGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh2"));
    m_grid->setColumns(columns);
    // Every value reads whole, the account, the date and the amount always; the grid scrolls
    // rather than cut one.
    QStringList fields;
    for (const JournalColumn& c : kColumns)
        fields << QString::fromLatin1(c.field);
    ui::showWhole(*m_grid, fields, ui::GridColumn::Whole::Always, {QStringLiteral("data_platega")});
    // Later list switches replace this dataset through showNewList or firstStatements, never by
    // reopening it.
    m_grid->setDataSet(m_payments.get());
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Parented to the grid and shown in its context menu through ActionsContextMenu. Triggering it
    // runs removePayment on the current row.
    auto* remove = new QAction(QStringLiteral("Удалить"), m_grid);
    remove->setObjectName(QStringLiteral("N1"));
    m_grid->addAction(remove);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("Edit2"));
    // The account filter accepts digits only, so combinedFilter gets either digits or an empty
    // text.
    ui::KeyFilter::install(m_account, ui::KeyFilter::Keys::Digits);
    m_place = new QComboBox(this);
    m_place->setObjectName(QStringLiteral("ComboBox1"));
    m_place->setMinimumContentsLength(12);
    m_from = new ui::DbDateEdit(this);
    m_from->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
    // Both bounds start empty. combinedFilter passes nullableDate, so an empty edit gives a null
    // bound.
    m_from->setNull();
    m_to = new ui::DbDateEdit(this);
    m_to->setObjectName(QStringLiteral("DBDateTimeEditEh2"));
    m_to->setNull();
    m_rows = new QLabel(this);
    m_rows->setObjectName(QStringLiteral("Label14"));
    m_total = new QLineEdit(this);
    m_total->setObjectName(QStringLiteral("Edit3"));
    // Read-only: updateSummary fills it from the grid's sum footer.
    m_total->setReadOnly(true);

    QPushButton* nameOk = ui::pushButton(this, QStringLiteral("BitBtn2"), QStringLiteral("ОК"));
    QPushButton* filterOk = ui::pushButton(this, QStringLiteral("BitBtn6"), QStringLiteral("ОК"));
    QPushButton* resetButton = ui::pushButton(
        this, QStringLiteral("Button1"), QStringLiteral("Сброс"),
        QStringLiteral("Нажмите для просмотра не отфильтрованного списка оплативших абонентов"));
    QPushButton* printButton = ui::pushButton(this, QStringLiteral("Button2"), QStringLiteral("Печать"));

    // Address lists on the left, the journal on the right, filters and the summary below.
    auto* lists = new QWidget(this);
    auto* listLayout = new QVBoxLayout(lists);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_address->cityGrid(), 1);
    listLayout->addWidget(m_address->streetGrid(), 2);
    listLayout->addWidget(m_address->entranceGrid(), 2);
    auto* apartmentRow = new QHBoxLayout;
    apartmentRow->addWidget(new QLabel(QStringLiteral("Квартира"), lists));
    apartmentRow->addWidget(m_address->apartmentBox(), 1);
    listLayout->addLayout(apartmentRow);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(lists);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 3);

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("Фильтр по фамилии"), this), 0, 0);
    filters->addWidget(m_name, 0, 1, 1, 3);
    filters->addWidget(nameOk, 0, 4);
    filters->addWidget(new QLabel(QStringLiteral("Счет"), this), 1, 0);
    filters->addWidget(m_account, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("Место оплаты"), this), 1, 2);
    filters->addWidget(m_place, 1, 3);
    filters->addWidget(new QLabel(QStringLiteral("Платежи в интервале"), this), 2, 0);
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("от "), this));
    dates->addWidget(m_from);
    dates->addWidget(new QLabel(QStringLiteral("до"), this));
    dates->addWidget(m_to);
    filters->addLayout(dates, 2, 1, 1, 3);
    filters->addWidget(filterOk, 2, 4);
    auto* summary = new QHBoxLayout;
    summary->addWidget(new QLabel(QStringLiteral("Строк"), this));
    summary->addWidget(m_rows);
    summary->addStretch(1);
    summary->addWidget(new QLabel(QStringLiteral("Итого"), this));
    summary->addWidget(m_total);
    summary->addWidget(new QLabel(QStringLiteral("руб."), this));
    summary->addSpacing(20);
    summary->addWidget(resetButton);
    summary->addWidget(printButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(summary);
    layout->addLayout(filters);
    // The summary stands above the filters.
    ui::setTabOrder({m_grid, m_total, resetButton, printButton, m_name, nameOk, m_account, m_place, m_from,
                     m_to, filterOk});

    // Each address choice is wired to its own list switch. The navigator has already made the
    // dependent lists follow it.
    connect(m_address, &shell::AddressNavigator::cityChosen, this, &PaymentsJournalWindow::cityClicked);
    connect(m_address, &shell::AddressNavigator::streetChosen, this, &PaymentsJournalWindow::streetClicked);
    connect(m_address, &shell::AddressNavigator::entranceChosen, this,
            &PaymentsJournalWindow::entranceClicked);
    connect(m_address, &shell::AddressNavigator::apartmentChosen, this,
            &PaymentsJournalWindow::apartmentChosen);
    connect(nameOk, &QPushButton::clicked, this, &PaymentsJournalWindow::nameFilter);
    connect(filterOk, &QPushButton::clicked, this, &PaymentsJournalWindow::combinedFilter);
    // Enter in the account filter applies the filter, as its "ОК" does.
    connect(m_account, &QLineEdit::returnPressed, this, &PaymentsJournalWindow::combinedFilter);
    connect(resetButton, &QPushButton::clicked, this, &PaymentsJournalWindow::reset);
    connect(printButton, &QPushButton::clicked, this, &PaymentsJournalWindow::print);
    connect(remove, &QAction::triggered, this, &PaymentsJournalWindow::removePayment);
}

// Building JournalStatements is only a check: a name that is not an archive throws
// std::invalid_argument, which the caller catches. On a throw m_nextSuffix keeps its old value.
// The suffix takes effect only at the next programmatic show, when it differs from the current
// one.
void PaymentsJournalWindow::setArchiveSuffix(const QString& suffix) {
    JournalStatements check(suffix); // refuses what is not an archive name
    m_nextSuffix = suffix;
}

// Restarts the address lists and builds the default list: payments of the apartment, as a detail
// of the apartments list linked by id_abonenta.
void PaymentsJournalWindow::firstStatements() {
    m_address->lists().restart();
    auto fresh =
        std::make_unique<db::DataSet>(workstation().session(), JournalStatements::kPaymentsOfApartment);
    fresh->setKeyField(QStringLiteral("oplata_id"));
    fresh->setMaster(m_address->lists().apartments(), {QStringLiteral("id_abonenta")});
    if (m_grid) {
        // The columns are taken before the new list is bound and set back after it, so the grid
        // keeps its column set across the switch.
        const QVector<ui::GridColumn> columns = m_grid->columns();
        m_grid->setDataSet(fresh.get());
        m_grid->setColumns(columns);
    }
    // The grid is already bound to the new list when this assignment destroys the old one, so the
    // grid never points at a released dataset.
    m_payments = std::move(fresh);
}

void PaymentsJournalWindow::switchPayments(const QString& sql, const db::Params& params, db::DataSet* master,
                                           const QStringList& link) {
    // showNewList builds, binds and returns the new list, and the assignment drops the old one.
    // When it throws, m_payments is left untouched.
    m_payments = ui::showNewList(*m_grid, workstation().session(), sql, QStringLiteral("oplata_id"), params,
                                 master, link);
}

void PaymentsJournalWindow::openLists() {
    // The address lists open first because the payments list is a detail of the apartments list.
    m_address->lists().open();
    for (db::DataSet* d : {m_payments.get(), m_places.get()})
        d->open();
}

void PaymentsJournalWindow::closeLists() {
    // Closed in the reverse order of openLists: the detail lists go before the address lists that
    // feed them.
    for (db::DataSet* d : {m_payments.get(), m_places.get()})
        d->close();
    m_address->lists().close();
}

void PaymentsJournalWindow::applyColumnSettings() {
    // Visibility is set after the restored layout, so the settings boxes override whatever the
    // saved layout says about shown columns.
    m_grid->restoreLayout(workstationSettings().file(), kGridSection);
    for (const JournalColumn& c : kColumns)
        m_grid->setColumnVisible(QString::fromLatin1(c.field),
                                 workstationSettings().columnVisible(c.checkBox));
}

void PaymentsJournalWindow::updateSummary(bool total) {
    // A closed list counts as 0 rows. With total false, the total field keeps its previous text.
    m_rows->setText(QString::number(m_payments->isOpen() ? m_payments->rowCount() : 0));
    if (total)
        m_total->setText(m_grid->footerText(QStringLiteral("summa_platega")));
}

void PaymentsJournalWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        // Another source of payments than last time: the archive's whole list, or the register
        // from the first statements.
        if (m_nextSuffix != m_statements.archiveSuffix()) {
            m_statements = JournalStatements(m_nextSuffix);
            firstStatements();
            clearFilterFields(); // no filter of an earlier opening applies to this list
        }
        // A failure to open is shown, and the rest of the showing still runs.
        ui::guarded(dialogs(), [&] {
            openLists();
            // An archive has no apartment-linked view to start from. While the default list is
            // still shown, it is replaced by the archive's unfiltered list (an empty filter).
            if (m_statements.showsArchive() &&
                m_payments->selectSql() == JournalStatements::kPaymentsOfApartment) {
                const JournalStatement all = m_statements.filtered({});
                switchPayments(all.sql, all.params, nullptr, {});
                clearFilterFields();
            }
        });
        applyColumnSettings();
        // The place filter is refilled at each showing. The empty first item stands for no place
        // filter, and null places are skipped.
        m_place->clear();
        m_place->addItem(QString());
        if (m_places->isOpen())
            for (int r = 0; r < m_places->rowCount(); ++r)
                if (!m_places->isNull(r, 0))
                    m_place->addItem(m_places->text(r, 0));
        m_place->setCurrentIndex(0);
        updateSummary();
    }
    // This is a first opening only when the show is programmatic and no size is kept under
    // kSizeForm. With a kept size, the window opens at it and is not resized to the columns.
    const bool firstOpening = !event->spontaneous() && !ui::sizeKept(workstationSettings(), kSizeForm);
    shell::WorkstationWindow::showEvent(event);
    // Opened for the first time on the workstation: as wide as the journal's columns need.
    if (firstOpening)
        ui::sizeToColumns(*this, *m_grid);
}

void PaymentsJournalWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        // Saved on each programmatic hide, so the next showing's applyColumnSettings restores this
        // layout.
        m_grid->saveLayout(workstationSettings().file(), kGridSection);
        m_place->clear();
        closeLists();
        // A show not preceded by setArchiveSuffix therefore opens the register.
        m_nextSuffix.clear();
    }
    shell::WorkstationWindow::hideEvent(event);
}

// A list choice or a filter whose statement fails leaves the grid as it was and says why. A city
// or street clicked has made the entrance list follow it already.
void PaymentsJournalWindow::cityClicked() {
    ui::guarded(dialogs(), [&] {
        // City payments follow the entrances list through its "city" field.
        switchPayments(JournalStatements::kPaymentsOfCity, {}, &m_address->lists().entrances(),
                       {QStringLiteral("city")});
    });
    updateSummary();
}

void PaymentsJournalWindow::streetClicked() {
    ui::guarded(dialogs(), [&] {
        // Street payments come from the current statements (register or archive) and follow the
        // entrances list by id_street.
        switchPayments(m_statements.paymentsOfStreet(), {}, &m_address->lists().entrances(),
                       {QStringLiteral("id_street")});
    });
    updateSummary();
}

void PaymentsJournalWindow::entranceClicked() {
    ui::guarded(dialogs(), [&] {
        // Entrance payments follow the apartments list by id_podezd.
        switchPayments(m_statements.paymentsOfEntrance(), {}, m_address->lists().apartments(),
                       {QStringLiteral("id_podezd")});
    });
    updateSummary();
}

void PaymentsJournalWindow::apartmentChosen() {
    ui::guarded(dialogs(), [&] {
        // The chosen apartment's payments follow the apartments list by id_abonenta.
        switchPayments(JournalStatements::kPaymentsOfChosenApartment, {}, m_address->lists().apartments(),
                       {QStringLiteral("id_abonenta")});
    });
    updateSummary();
}

void PaymentsJournalWindow::nameFilter() {
    // The account field is cleared so it does not look applied to a list filtered by name alone.
    m_account->clear();
    // Names are stored trimmed, so blanks typed around one cannot be part of it.
    const JournalStatement st = m_statements.paymentsByName(m_name->text().trimmed());
    // The name travels as a parameter, so no name makes the statement fail: a failure is
    // the server's or the connection's, not an unknown subscriber.
    ui::guarded(dialogs(), [&] { switchPayments(st.sql, st.params, nullptr, {}); });
    // false: the total field is left as it was, and only the row count is updated.
    updateSummary(false);
}

void PaymentsJournalWindow::combinedFilter() {
    // The account is taken as typed (digits or empty), and the place is the combo text, with the
    // empty first item meaning any. Empty date edits give null bounds.
    const JournalStatement st = m_statements.filtered(
        {m_account->text(), m_place->currentText(), m_from->nullableDate(), m_to->nullableDate()});
    ui::guarded(dialogs(), [&] { switchPayments(st.sql, st.params, nullptr, {}); });
    updateSummary();
}

void PaymentsJournalWindow::clearFilterFields() {
    m_name->clear();
    m_account->clear();
    m_from->setNull();
    m_to->setNull();
    m_place->setCurrentIndex(0);
}

void PaymentsJournalWindow::reset() {
    // The filter fields are cleared even when the re-read fails.
    clearFilterFields();
    // All three steps share one guard, so a failure stops the rest. updateSummary then shows 0
    // rows if the list was left closed.
    ui::guarded(dialogs(), [&] {
        closeLists();
        firstStatements();
        openLists();
    });
    updateSummary();
}

void PaymentsJournalWindow::removePayment() {
    // With no list or no current row there is nothing to delete, and nothing is said.
    if (!m_payments->isOpen() || m_payments->currentRow() < 0)
        return;
    const QString caption = QStringLiteral("Внимание!");
    // Checked before any question, so an archive row is never offered for deletion.
    if (m_statements.showsArchive()) {
        dialogs().message(ui::kFailureCaption, archiveUnchangedText());
        return;
    }
    // The id is read before the questions, so the row deleted is the one that was current when
    // they were asked.
    const qint64 id = m_payments->fieldValue(QStringLiteral("oplata_id")).toLongLong();
    if (!dialogs().question(caption, QStringLiteral("Вы уверены, что хотите удалить платежку?")))
        return;
    db::Session& session = workstation().session();
    bool writeOff = false;
    // If looking up the payer or asking throws, nothing is deleted, and the list is re-read below.
    const bool asked = ui::guarded(dialogs(), [&] {
        // A payer is asked about the write-off; a payment nobody has made is just deleted.
        writeOff = PaymentRecorder(session).payerOf(id).has_value() &&
                   dialogs().question(caption, QStringLiteral("Списать данные средства со счета клиента?"));
    });
    if (!asked) {
        ui::guarded(dialogs(), [&] { m_payments->refresh(); });
        updateSummary();
        return;
    }
    // The deletion may wait for the subscriber's row that another workstation holds: it waits as
    // a state of the program, and the list is read again once it is over.
    ui::StatementWait::run(
        session, this, [&session, id, writeOff] { PaymentRecorder(session).deletePayment(id, writeOff); },
        [this](std::exception_ptr failure) {
            // The failure is shown, and the list is still re-read, so the grid shows what the
            // server holds whether or not the deletion went through.
            ui::guarded(dialogs(), [&] {
                if (failure)
                    std::rethrow_exception(failure);
            });
            ui::guarded(dialogs(), [&] { m_payments->refresh(); });
            updateSummary();
        });
}

void PaymentsJournalWindow::print() {
    // The grid as it stands: visible columns in their on-screen order, its rows and its footer,
    // taken as a snapshot that the preview lays out and prints on a thread of its own.
    report::GridPrintDescription d;
    // If the grid's snapshot cannot be taken, the failure is said and no preview opens.
    if (!ui::guarded(dialogs(), [this, &d] { d = m_grid->printDescription(); }))
        return;
    // The print footer takes the sums shown under the visible columns.
    d.footerRows = {m_grid->shownColumns().footers};
    d.heading = QStringLiteral("Платежи");
    d.landscape = true;
    d.marginsMm = QMarginsF(1, 1, 1, 1);
    d.optimalWidths = true;
    // The preview owns its layout through the shared pointer. WA_DeleteOnClose deletes the dialog
    // once it closes, so the window keeps no reference to it.
    auto* preview = new report::ui::PreviewDialog(std::make_shared<report::GridPrintLayout>(d), this);
    preview->setObjectName(QStringLiteral("PaymentsPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    dialogs().showModal(preview);
}

} // namespace payments
