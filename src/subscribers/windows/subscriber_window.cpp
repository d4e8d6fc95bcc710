// The subscriber window: building it, its three modes, the address chain, storing and closing.
#include "subscribers/windows/subscriber_window.h"

#include "billing/clock.h"
#include "mailing/core/mail_address.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_check_box.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_line_edit.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/db_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/server_text.h"
#include "platform/ui/statement_wait.h"
#include "platform/ui/window_parts.h"
#include "shell/base/address_picker.h"
#include "shell/core/workstation.h"
#include "subscribers/core/subscriber_checks.h"
#include "subscribers/core/subscriber_statements.h"
#include "subscribers/core/subscriber_store.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace subscribers {

namespace {

// Key column of the entrance: the record's entrance field, the parameter of the address query and
// the column searched in the picker's entrance list.
const QString kIdPodezd = QStringLiteral("id_podezd");
const QString kIdAbonenta = QStringLiteral("id_abonenta");
// Marker kept in m_calendarFlag while no date has been picked in the disconnection calendar since
// the last reset. A picked date is stored as locale short-format text, which is never this single
// character, so comparing against it tells the two cases apart.
const QString kNoDatePicked = QStringLiteral("1");

} // namespace

// Creates five datasets on the workstation session. Only the subscriber record gets modify SQL and
// a write topic. Every parameter starts null, so no list holds a subscriber's rows until showEvent
// reads one.
SubscriberWindow::SubscriberWindow(const shell::ShellContext& context, ContractPrint printContract)
    : shell::WorkstationWindow(context, QStringLiteral("TForm12"),
                               QStringLiteral("Добавление нового абонента")),
      m_printContract(std::move(printContract)) {
    // Starts as "no date picked"; it is reset the same way on each opening, on new-subscriber
    // defaults and after a store.
    m_calendarFlag = kNoDatePicked;
    db::Session& session = workstation().session();
    // Makes a dataset for the given SQL on the workstation session and sets its key column. The
    // session is captured by reference and used only while the constructor runs.
    auto list = [&session](const QString& sql, const QString& key) {
        auto d = std::make_unique<db::DataSet>(session, sql);
        d->setKeyField(key);
        return d;
    };
    m_address = list(sql::kEntranceAddress, kIdPodezd);
    m_tariffs = list(sql::kTariffs, QStringLiteral("id_tarifa"));
    m_benefits = list(sql::kBenefits, QStringLiteral("id_lgoti"));
    m_currentDays = list(sql::kCurrentDisconnectionDays, kIdAbonenta);
    m_record = list(sql::kSubscriber, kIdAbonenta);
    // Insert SQL is not set here: applyAccountSetting chooses it, because it depends on a setting
    // that can change while the window exists.
    m_record->setModifySql(sql::kSubscriberModify);
    m_record->setWriteTopic(db::Topic::Subscribers, kIdAbonenta);
    // A null key makes these three datasets read no subscriber or entrance until readRecord or
    // followRecordAddress supplies one.
    m_address->setParam(kIdPodezd, QVariant());
    m_currentDays->setParam(kIdAbonenta, QVariant());
    m_record->setParam(kIdAbonenta, QVariant());
    // build must come first: applyAccountSetting shows or hides the account label and field, which
    // buildPerson creates.
    build();
    applyAccountSetting();

    // Tariffs, benefits, cities and streets added in their windows (the "+" buttons open them),
    // and entrances added in the entrance editor, can be chosen at once.
    connect(&workstation(), &shell::Workstation::directoriesChanged, this, [this] {
        // A hidden window skips the reread, because showEvent rereads every list on each opening
        // anyway.
        if (isVisible())
            ui::guarded(dialogs(), [this] { rereadDirectories(); });
    });
    // Houses, buildings, entrances and the shown address are reread here, and the directory lists
    // in the handler above, so each signal refreshes only the lists it concerns.
    connect(&workstation(), &shell::Workstation::entrancesChanged, this, [this] {
        if (isVisible())
            ui::guarded(dialogs(), [this] { rereadAddressLists(); });
    });
    // The setting can change while the window is open; applyAccountSetting swaps the insert SQL
    // and the account field's visibility.
    connect(&workstation(), &shell::Workstation::settingsApplied, this,
            &SubscriberWindow::applyAccountSetting);
}

SubscriberWindow::~SubscriberWindow() {
    deleteWidgets();
}

// ---------------------------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------------------------

void SubscriberWindow::build() {
    // The address and the person on the left, the money side on the right.
    auto* top = new QVBoxLayout(this);
    // Two columns with stretch factor 1 each, so they share the width equally.
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(buildAddress());
    left->addWidget(buildPerson());
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(buildCharging());
    right->addWidget(buildDisconnection());
    right->addWidget(buildPayments());
    right->addStretch();
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    columns->setAlignment(left, Qt::AlignTop);
    top->addLayout(columns);

    // Which of these three buttons is visible is decided per mode in applyModeLayout, not here.
    m_register = ui::pushButton(this, QStringLiteral("BitBtn1"), QStringLiteral("+"),
                                QStringLiteral("Добавить абонента"));
    m_store =
        ui::pushButton(this, QStringLiteral("BitBtn3"), QStringLiteral("+"), QStringLiteral("Изменить"));
    m_clear = ui::pushButton(this, QStringLiteral("BitBtn2"), QStringLiteral("-"),
                             QStringLiteral("Очистка всех полей"));
    auto* contractLabel = new QLabel(QStringLiteral("Печать договора на обслуживание"), this);
    contractLabel->setObjectName(QStringLiteral("Label18"));
    m_print = ui::pushButton(this, QStringLiteral("Button1"), QStringLiteral("Печать"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_register);
    buttons->addWidget(m_store);
    buttons->addWidget(m_clear);
    buttons->addStretch();
    buttons->addWidget(contractLabel);
    buttons->addWidget(m_print);
    top->addLayout(buttons);

    // Each click handler runs inside ui::guardedSlot with the window's dialogs, not as a bare
    // lambda.
    connect(m_register, &QPushButton::clicked, this,
            ui::guardedSlot(dialogs(), [this] { registerSubscriber(); }));
    connect(m_store, &QPushButton::clicked, this, ui::guardedSlot(dialogs(), [this] { storeSubscriber(); }));
    connect(m_clear, &QPushButton::clicked, this, ui::guardedSlot(dialogs(), [this] { clearInput(); }));
    connect(m_print, &QPushButton::clicked, this, ui::guardedSlot(dialogs(), [this] { printContract(); }));
    // The account statement of the subscriber shown, made current in the main list first.
    auto* statement = ui::pushButton(this, QStringLiteral("ButtonStatement"), QStringLiteral("Выписка"),
                                     QStringLiteral("Выписка по лицевому счёту"));
    buttons->addWidget(statement);
    connect(statement, &QPushButton::clicked, this, ui::guardedSlot(dialogs(), [this] {
                // In Change mode this is the subscriber being edited; otherwise it is the one last
                // registered during this opening. When it is 0 neither branch runs, so the click
                // does nothing. When the main list cannot locate the account, the statement
                // command is not run.
                const qint64 account = m_mode == Mode::Change ? m_editedAccount : m_lastStored;
                if (account != 0 && !workstation().subscribers().locate(kIdAbonenta, QVariant(account)))
                    dialogs().message(ui::kFailureCaption, SubscriberChecks::kNotInMainList);
                else if (account != 0)
                    commands().run(shell::CommandId::AccountStatement);
            }));
    // "Печать" follows what is on screen: a new subscriber can be printed once something is typed.
    connect(m_record.get(), &db::DataSet::valueChanged, this, [this] { updatePrintButton(); });
    connect(m_record.get(), &db::DataSet::stateChanged, this, [this] { updatePrintButton(); });
    // Stays above the main window while open, with a starting size of 900 by 600.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(900, 600);
}

// Two panels share one group and showAddressChoice keeps exactly one visible. One is the picker's
// chain of combos for choosing an address; the other shows the address of the record's entrance as
// text, with a button that switches to the choice.
QWidget* SubscriberWindow::buildAddress() {
    auto* group = new QGroupBox(QStringLiteral("Адрес "), this);
    auto* layout = new QVBoxLayout(group);

    // The choice lists, each depending on the one before it: the cities and the streets of the
    // chosen city unordered, then the houses, buildings and entrances of the chosen street.
    m_choicePanel = new QWidget(group);
    auto* choice = new QFormLayout(m_choicePanel);
    choice->setContentsMargins(0, 0, 0, 0);
    m_picker = new shell::AddressPicker(workstation().session(), shell::AddressPickerShape(), this);
    m_cityBox = m_picker->box(shell::AddressPart::City);
    m_streetBox = m_picker->box(shell::AddressPart::Street);
    m_houseBox = m_picker->box(shell::AddressPart::House);
    m_buildingBox = m_picker->box(shell::AddressPart::Building);
    m_entranceBox = m_picker->box(shell::AddressPart::Entrance);
    for (ui::DbLookupCombo* b : {m_cityBox, m_streetBox, m_houseBox, m_buildingBox, m_entranceBox})
        connect(b, &ui::DbLookupCombo::errorOccurred, this, &SubscriberWindow::showFailure);
    // Only the entrance combo writes to the record. City, street, house and building only narrow
    // the choice down to an entrance.
    m_entranceBox->bind(m_record.get(), kIdPodezd);
    choice->addRow(QStringLiteral("город"), m_cityBox);
    choice->addRow(QStringLiteral("улица"), m_streetBox);
    choice->addRow(QStringLiteral("дом"), m_houseBox);
    choice->addRow(QStringLiteral("корпус"), m_buildingBox);
    choice->addRow(QStringLiteral("подъезд"), m_entranceBox);
    ui::showFailuresOf(dialogs(), m_picker, &shell::AddressPicker::failed, this);
    // The picker reports a choice for every part, but only an entrance choice affects the record
    // (its start date, in onEntranceChosen).
    connect(m_picker, &shell::AddressPicker::chosen, this,
            [this](shell::AddressPart part, const QVariant& key) {
                if (part == shell::AddressPart::Entrance)
                    ui::guarded(dialogs(), [&] { onEntranceChosen(key); });
            });

    // The address of the record's entrance as text.
    m_labelPanel = new QWidget(group);
    auto* labels = new QFormLayout(m_labelPanel);
    labels->setContentsMargins(0, 0, 0, 0);
    // Object names paired with the address query's columns. The captions below follow the same
    // order, and the loop bound of 5 matches both arrays.
    const std::pair<const char*, const char*> texts[] = {{"DBText2", "city"},
                                                         {"DBText1", "street"},
                                                         {"DBText3", "n_dom_s_literoy"},
                                                         {"DBText5", "korpus"},
                                                         {"DBText4", "n_podezda"}};
    const char* captions[] = {"город", "улица", "дом", "корпус", "подъезд"};
    for (int i = 0; i < 5; ++i) {
        auto* t = new ui::DbText(m_labelPanel);
        t->setObjectName(QString::fromLatin1(texts[i].first));
        t->bind(m_address.get(), QString::fromLatin1(texts[i].second));
        labels->addRow(QString::fromUtf8(captions[i]), t);
    }
    // Switches to the choice panel, so a subscriber in Change or RegisterInEntrance mode can be
    // moved. applyModeLayout switches back on the next opening or closing.
    m_move = ui::pushButton(m_labelPanel, QStringLiteral("BitBtn4"), QStringLiteral("Изменить"));
    labels->addRow(QString(), m_move);
    connect(m_move, &QPushButton::clicked, this, [this] { showAddressChoice(true); });

    layout->addWidget(m_choicePanel);
    layout->addWidget(m_labelPanel);
    return group;
}

// The edit helper binds each line edit to a record field. A maxLength of 0 or less keeps the
// widget's default length, and the key filter defaults to any key.
QWidget* SubscriberWindow::buildPerson() {
    auto* group = new QWidget(this);
    auto* form = new QFormLayout(group);
    form->setContentsMargins(0, 0, 0, 0);
    auto edit = [this](const QString& name, const QString& field, int maxLength, bool upper,
                       ui::KeyFilter::Keys keys = ui::KeyFilter::Keys::Any) {
        auto* e = new ui::DbLineEdit(this);
        e->setObjectName(name);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        e->setUpperCase(upper);
        e->setKeys(keys);
        e->bind(m_record.get(), field);
        connect(e, &ui::DbLineEdit::errorOccurred, this, &SubscriberWindow::showFailure);
        return e;
    };
    // Apartment number: digits only, at most 9 characters. Its letter goes in a separate field.
    m_apartment = edit(QStringLiteral("DBEditEh3"), QStringLiteral("n_kvartiri"), 9, false,
                       ui::KeyFilter::Keys::Digits);
    form->addRow(QStringLiteral("№квартиры"), m_apartment);
    form->addRow(QStringLiteral("Литера квартиры"),
                 edit(QStringLiteral("DBEditEh20"), QStringLiteral("n_kvartiri_liter"), 200, false));
    // Name and "issued by" are forced to upper case as they are typed.
    m_fio = edit(QStringLiteral("DBEditEh2"), QStringLiteral("fio"), 50, true);
    form->addRow(QStringLiteral("ФИО"), m_fio);
    form->addRow(QStringLiteral("E-Mail"),
                 edit(QStringLiteral("DBEditEh21"), QStringLiteral("e_mail"), 200, false));
    form->addRow(QStringLiteral("Телефон, примечания"),
                 edit(QStringLiteral("DBEditEh4"), QStringLiteral("n_phone"), 50, false));

    auto* passport = new QGroupBox(QStringLiteral("Паспорт"), group);
    auto* p = new QFormLayout(passport);
    p->addRow(QStringLiteral("Серия"),
              edit(QStringLiteral("DBEditEh5"), QStringLiteral("seriya_pasporta"), 100, false));
    p->addRow(QStringLiteral("№ паспорта"),
              edit(QStringLiteral("DBEditEh6"), QStringLiteral("n_pasporta"), 100, false));
    p->addRow(QStringLiteral("Кем выдан"),
              edit(QStringLiteral("DBEditEh7"), QStringLiteral("kem_vidan"), 80, true));
    auto* issued = new ui::DbDateEdit(passport);
    issued->setObjectName(QStringLiteral("DBDateTimeEditEh2"));
    issued->bind(m_record.get(), QStringLiteral("data_vidachi"));
    p->addRow(QStringLiteral("Дата выдачи"), issued);
    form->addRow(passport);

    m_accountLabel = new QLabel(QStringLiteral("Лицевой счет"), group);
    m_accountLabel->setObjectName(QStringLiteral("Label16"));
    // Typed account number, bound to the key field itself: at most 18 digits, so any entry fits a
    // qint64 (the largest has 19 digits). applyAccountSetting shows it only when manual numbers
    // are on and the mode is not Change.
    m_account = edit(QStringLiteral("DBEditEh19"), kIdAbonenta, 18, false, ui::KeyFilter::Keys::Digits);
    form->addRow(m_accountLabel, m_account);
    return group;
}

// The lookup helper shows the "opisanie" column of a directory list, writes the chosen key into
// the record field, and puts a "+" button beside the combo.
QWidget* SubscriberWindow::buildCharging() {
    auto* group = new QGroupBox(QStringLiteral("Начисление"), this);
    auto* form = new QFormLayout(group);
    auto lookup = [this, form](const QString& name, db::DataSet* list, const QString& key,
                               const QString& field, const QString& caption, const QString& plusName,
                               const QString& hint, shell::CommandId command) {
        auto* b = new ui::DbLookupCombo(this);
        b->setObjectName(name);
        b->setLookup(list, key, QStringLiteral("opisanie"));
        b->bind(m_record.get(), field);
        connect(b, &ui::DbLookupCombo::errorOccurred, this, &SubscriberWindow::showFailure);
        // The same window the main window opens; it tells every window of its changes.
        auto* plus = ui::pushButton(this, plusName, QStringLiteral("+"), hint);
        // The "+" runs the same shell command as the main window. The directory's changes come
        // back through directoriesChanged, which rereads the lists while this window is visible.
        connect(plus, &QPushButton::clicked, this,
                [this, command] { commands().action(command)->trigger(); });
        auto* row = new QHBoxLayout;
        row->addWidget(b, 1);
        row->addWidget(plus);
        form->addRow(caption, row);
        return b;
    };
    m_tariffBox =
        lookup(QStringLiteral("DBLookupComboboxEh2"), m_tariffs.get(), QStringLiteral("id_tarifa"),
               QStringLiteral("id_tarifa"), QStringLiteral("Тариф"), QStringLiteral("AddTariffButton"),
               QStringLiteral("Добавить тариф"), shell::CommandId::Tariffs);
    m_benefitBox =
        lookup(QStringLiteral("DBLookupComboboxEh3"), m_benefits.get(), QStringLiteral("id_lgoti"),
               QStringLiteral("id_lgoti"), QStringLiteral("Льгота"), QStringLiteral("AddBenefitButton"),
               QStringLiteral("Добавить льготу"), shell::CommandId::Benefits);
    // Start of charging. Registration sets it to today in setNewSubscriberDefaults, to the
    // entrance's data_nachisl in entrance mode, and to the chosen entrance's warranty end in
    // onEntranceChosen.
    m_chargeStart = new ui::DbDateEdit(group);
    m_chargeStart->setObjectName(QStringLiteral("DBDateTimeEditEh3"));
    m_chargeStart->setToolTip(QStringLiteral("С данной даты будет производиться начисление"));
    m_chargeStart->bind(m_record.get(), QStringLiteral("data_zakld"));
    form->addRow(QStringLiteral("Дата начала начислений"), m_chargeStart);
    return group;
}

QWidget* SubscriberWindow::buildDisconnection() {
    auto* group = new QGroupBox(QStringLiteral("Отключение"), this);
    auto* form = new QFormLayout(group);
    m_disconnected = new ui::DbCheckBox(group);
    m_disconnected->setObjectName(QStringLiteral("DBCheckBoxEh1"));
    m_disconnected->setText(QStringLiteral("Квартира отключена от системы"));
    m_disconnected->bind(m_record.get(), QStringLiteral("otkl"));
    // The filter tells a keyboard toggle from a mouse toggle; onDisconnectionClicked treats the
    // two differently.
    m_disconnected->installEventFilter(this);
    connect(m_disconnected, &ui::DbCheckBox::errorOccurred, this, &SubscriberWindow::showFailure);
    // QCheckBox::clicked comes only from the user, not from programmatic checking, so reading a
    // record into the bound box never runs onDisconnectionClicked.
    connect(m_disconnected, &QCheckBox::clicked, this,
            [this](bool ticked) { ui::guarded(dialogs(), [&] { onDisconnectionClicked(ticked); }); });
    form->addRow(m_disconnected);

    m_disconnectedOn = new ui::DbDateEdit(group);
    m_disconnectedOn->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
    m_disconnectedOn->bind(m_record.get(), QStringLiteral("data_otkl"));
    // A date picked in the calendar drop-down is remembered in the calendar flag.
    connect(m_disconnectedOn->calendarWidget(), &QCalendarWidget::clicked, this,
            [this](const QDate& date) { m_calendarFlag = QLocale().toString(date, QLocale::ShortFormat); });
    form->addRow(QStringLiteral("Дата отключения"), m_disconnectedOn);

    auto* reason = new ui::DbLineEdit(group);
    reason->setObjectName(QStringLiteral("DBEditEh1"));
    reason->setMaxLength(60);
    reason->setUpperCase(true);
    reason->bind(m_record.get(), QStringLiteral("prichina"));
    form->addRow(QStringLiteral("Причина"), reason);

    auto days = [group](ui::DbLineEdit* e) {
        auto* row = new QHBoxLayout;
        row->addWidget(e);
        row->addWidget(new QLabel(QStringLiteral("дней"), group));
        row->addStretch();
        return row;
    };
    // Current disconnection days come from a separate query keyed by the account and are locked
    // for editing. For a new subscriber the key is null, so the query returns no row and the field
    // stays empty.
    auto* current = new ui::DbLineEdit(group);
    current->setObjectName(QStringLiteral("DBEditEh13"));
    current->setToolTip(QStringLiteral("Учитывается при расчете долга"));
    current->bind(m_currentDays.get(), QStringLiteral("dni_otkl"));
    current->setLocked(true);
    form->addRow(QStringLiteral("Текущее отключение"), days(current));
    // Earlier disconnection days are editable, digits only. Ending or resuming a disconnection
    // also changes this value through m_endedDays.
    auto* earlier = new ui::DbLineEdit(group);
    earlier->setObjectName(QStringLiteral("DBEditEh12"));
    earlier->setToolTip(QStringLiteral("Учитывается при расчете долга"));
    earlier->setKeys(ui::KeyFilter::Keys::Digits);
    earlier->bind(m_record.get(), QStringLiteral("d_otkl"));
    form->addRow(QStringLiteral("Было отключено"), days(earlier));
    return group;
}

QWidget* SubscriberWindow::buildPayments() {
    auto* group = new QGroupBox(QStringLiteral("Выплаты"), this);
    auto* grid = new QGridLayout(group);
    // Each amount field is bound to the record and reports its errors through showFailure, like
    // the other bound fields.
    auto money = [this, group](const QString& name, const QString& field) {
        auto* e = new ui::DbLineEdit(group);
        e->setObjectName(name);
        // An amount with a comma or a point, possibly negative (a debt paid ahead): the one
        // money entry of the house, so "-250,75" and "-250.75" both store -250,75.
        e->setMoney(true, ui::MoneyLineEdit::Keys::Signed);
        e->bind(m_record.get(), field);
        connect(e, &ui::DbLineEdit::errorOccurred, this, &SubscriberWindow::showFailure);
        return e;
    };
    auto* paid = money(QStringLiteral("DBEditEh10"), QStringLiteral("summa"));
    paid->setToolTip(QStringLiteral("Сумма, оплаченная абонентом на момент заключения договора."));
    grid->addWidget(new QLabel(QStringLiteral("Оплачено руб."), group), 0, 0);
    grid->addWidget(paid, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Оплачено руб. не учавствует в начислении"), group), 1, 0);
    grid->addWidget(money(QStringLiteral("DBEditEh15"), QStringLiteral("summa2")), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Долг руб."), group), 2, 0);
    grid->addWidget(money(QStringLiteral("DBEditEh14"), QStringLiteral("dolg")), 2, 1);
    // The note spans both columns of the last row.
    grid->addWidget(new QLabel(QStringLiteral("Эти значения используются после изменения тарифа "), group), 3,
                    0, 1, 2);
    return group;
}

// ---------------------------------------------------------------------------------------------
// Modes
// ---------------------------------------------------------------------------------------------

void SubscriberWindow::applyAccountSetting() {
    // Called at construction, whenever settings are applied, and from applyModeLayout on every
    // opening and closing. It picks the insert statement that takes a typed account when the
    // setting is on.
    m_accountTyped = workstationSettings().manualAccountNumbers();
    m_record->setInsertSql(m_accountTyped ? sql::kSubscriberInsertWithAccount : sql::kSubscriberInsert);
    // Change mode never shows the account field, since an existing subscriber's key is not retyped
    // here.
    const bool shown = m_accountTyped && m_mode != Mode::Change;
    m_accountLabel->setVisible(shown);
    m_account->setVisible(shown);
}

void SubscriberWindow::openForRegistration() {
    // The mode must be set before showModal: showEvent reads it to lay out the window and choose
    // between reading and appending.
    m_mode = Mode::Register;
    dialogs().showModal(this);
}

void SubscriberWindow::openForCurrentEntrance() {
    m_mode = Mode::RegisterInEntrance;
    dialogs().showModal(this);
}

void SubscriberWindow::openForCurrentSubscriber() {
    db::DataSet& main = workstation().subscribers();
    // A closed main list or one with no current row gives -1, hence account 0. readRecord then
    // finds no row, m_editedAccount stays 0, and printing stays disabled.
    const int row = main.isOpen() ? main.currentRow() : -1;
    openForSubscriber(row >= 0 ? main.value(row, kIdAbonenta).toLongLong() : 0);
}

void SubscriberWindow::openForSubscriber(qint64 account) {
    m_mode = Mode::Change;
    // Kept separately from m_editedAccount, which showEvent clears and readRecord sets only when
    // the row exists.
    m_requestedAccount = account;
    dialogs().showModal(this);
}

void SubscriberWindow::showAddressChoice(bool choice) {
    // Exactly one of the two address panels is visible at any time.
    m_choicePanel->setVisible(choice);
    m_labelPanel->setVisible(!choice);
}

// Register shows the picker, the register button and clear. RegisterInEntrance shows the address
// text with its move button, store and clear. Change is the same as RegisterInEntrance but without
// clear. The default button, and thus the Enter key, is register in Register mode and store
// otherwise.
void SubscriberWindow::applyModeLayout() {
    showAddressChoice(m_mode == Mode::Register);
    m_move->setVisible(m_mode != Mode::Register);
    m_register->setVisible(m_mode == Mode::Register);
    m_store->setVisible(m_mode != Mode::Register);
    m_clear->setVisible(m_mode != Mode::Change);
    applyAccountSetting();
    (m_mode == Mode::Register ? m_register : m_store)->setDefault(true);
    (m_mode == Mode::Register ? m_store : m_register)->setDefault(false);
}

void SubscriberWindow::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for example on restoring from
    // minimised, and must not reset what was typed. Only an opening by the program resets the
    // state and rereads.
    if (!event->spontaneous()) {
        // Both registration modes count as registering: they read no record and append a new one.
        const bool registering = m_mode != Mode::Change;
        applyModeLayout();
        // The marker and both account numbers belong to one opening; the statement and print
        // buttons must not act on a subscriber from an earlier one.
        m_calendarFlag = kNoDatePicked;
        m_lastStored = 0;
        m_editedAccount = 0;
        ui::guarded(dialogs(), [&] {
            rereadLists();
            // A new subscriber starts from an empty record (and has no current disconnection).
            readRecord(registering ? 0 : m_requestedAccount);
            if (registering)
                startNewSubscriber();
        });
        updatePrintButton();
        // Baseline taken after defaults and the entrance were filled in, so typedChanges counts
        // only what the operator typed afterwards.
        m_shownValues = recordValues();
    }
    ui::BaseWindow::showEvent(event);
    // Each opening starts in the first field of its mode, never in the field used last time (a
    // number typed at once would land in a debt or the days of an earlier visit).
    if (!event->spontaneous())
        firstField()->setFocus(Qt::OtherFocusReason);
}

// Register mode starts at the city combo because the address is chosen first. The other modes
// already have an entrance, so they start at the apartment.
QWidget* SubscriberWindow::firstField() const {
    if (m_mode == Mode::Register)
        return m_cityBox;
    return m_apartment;
}

// Only Insert or Edit state can hold unstored input; in any other state there is nothing to lose.
// The third argument tells the comparison whether a new subscriber is being registered.
bool SubscriberWindow::typedChanges() const {
    const db::DataSetState state = m_record->state();
    return (state == db::DataSetState::Insert || state == db::DataSetState::Edit) &&
           SubscriberChecks::typedSince(recordValues(), m_shownValues, m_mode != Mode::Change);
}

// Escape and the close box: what was typed and not stored is not dropped without a word.
void SubscriberWindow::reject() {
    // A closed window closes without asking. A negative answer to the question keeps the window
    // open with its input.
    if (isVisible() && typedChanges() &&
        !dialogs().cautiousQuestion(QStringLiteral("Внимание"), SubscriberChecks::kLeaveUnsaved))
        return;
    shell::WorkstationWindow::reject();
}

// Reads one subscriber with its current disconnection days. Account 0 binds a null key and yields
// no row. Any pending insert or edit is cancelled first, and the read values and ended-days
// bookkeeping are cleared, so the disconnection logic works only with this record.
void SubscriberWindow::readRecord(qint64 account) {
    const QVariant key = account != 0 ? QVariant(account) : QVariant();
    m_record->cancel();
    m_record->setParam(kIdAbonenta, key);
    m_record->refresh();
    m_currentDays->setParam(kIdAbonenta, key);
    m_currentDays->refresh();
    m_readValues.clear();
    m_endedDays.reset();
    // m_editedAccount is set only when the row exists, so an account that cannot be found leaves
    // printing and the statement disabled.
    if (!m_record->isEmpty()) {
        m_editedAccount = account;
        m_readValues = recordValues();
        // The address text panel follows the record's own entrance.
        followRecordAddress(m_record->fieldValue(kIdPodezd));
    }
    // Baseline for typedChanges, set after the read values and the address.
    m_shownValues = recordValues();
}

void SubscriberWindow::followRecordAddress(const QVariant& entrance) {
    m_address->setParam(kIdPodezd, entrance);
    m_address->refresh();
}

// Runs on every opening and on F5; the two signal handlers run only the half concerned.
void SubscriberWindow::rereadLists() {
    rereadDirectories();
    rereadAddressLists();
}

// Tariffs, benefits, cities and streets: the lists the "+" windows change.
void SubscriberWindow::rereadDirectories() {
    for (db::DataSet* d : {m_tariffs.get(), m_benefits.get(), &m_picker->list(shell::AddressPart::City),
                           &m_picker->list(shell::AddressPart::Street)})
        d->refresh();
}

// Houses, buildings, entrances and the shown address: the lists the entrance editor changes.
void SubscriberWindow::rereadAddressLists() {
    for (db::DataSet* d :
         {&m_picker->list(shell::AddressPart::House), &m_picker->list(shell::AddressPart::Building),
          &m_picker->list(shell::AddressPart::Entrance), m_address.get()})
        d->refresh();
}

// A new subscriber: in the current entrance (mode B) or wherever the operator chooses (mode A).
void SubscriberWindow::startNewSubscriber() {
    // Cancel and append leave one fresh row in Insert state whatever the state was before.
    // startNewSubscriber therefore also serves as "clear" and as the reset after a registration.
    m_record->cancel();
    m_record->append();
    m_endedDays.reset();
    setNewSubscriberDefaults();
    // Entrance mode takes the main window's current entrance. With a closed list or no current row
    // both the entrance and the start date become null, overwriting today's default, and storing
    // later refuses with "Выберите подъезд".
    if (m_mode == Mode::RegisterInEntrance) {
        db::DataSet& main = workstation().entrances();
        const int row = main.isOpen() ? main.currentRow() : -1;
        const QVariant entrance = row >= 0 ? main.value(row, kIdPodezd) : QVariant();
        followRecordAddress(entrance);
        m_record->setValue(kIdPodezd, entrance);
        m_record->setValue(QStringLiteral("data_zakld"),
                           row >= 0 ? main.value(row, QStringLiteral("data_nachisl")) : QVariant());
    }
    // Baseline after the defaults and the entrance, so neither counts as typed.
    m_shownValues = recordValues();
}

// Amounts and day counts start at 0, the subscriber is connected, and charging starts today.
void SubscriberWindow::setNewSubscriberDefaults() {
    for (const char* f : {"summa", "d_otkl", "dolg", "summa2"})
        m_record->setValue(QString::fromLatin1(f), 0);
    m_record->setValue(QStringLiteral("otkl"), false);
    m_record->setValue(QStringLiteral("data_zakld"), billing::Clock::today());
    m_calendarFlag = kNoDatePicked;
}

// ---------------------------------------------------------------------------------------------
// The address chain
// ---------------------------------------------------------------------------------------------

QVariant SubscriberWindow::entranceValue(const QVariant& entrance, const QString& field) const {
    // Linear search of the picker's entrance list. An entrance not in the list gives an invalid
    // QVariant, which the caller treats as "no warranty date".
    const db::DataSet& entrances = m_picker->list(shell::AddressPart::Entrance);
    for (int r = 0; r < entrances.rowCount(); ++r)
        if (entrances.value(r, kIdPodezd) == entrance)
            return entrances.value(r, field);
    return QVariant();
}

// Charging starts when the chosen entrance's warranty ends. A subscriber moved to another
// entrance keeps the start date unless the operator agrees: the start date decides years of fees.
void SubscriberWindow::onEntranceChosen(const QVariant& entrance) {
    const QVariant warrantyEnd = entranceValue(entrance, QStringLiteral("data_nachisl"));
    // Registration always copies the warranty end, even an empty one, which clears the start date.
    if (m_mode != Mode::Change) {
        m_record->setValue(QStringLiteral("data_zakld"), warrantyEnd);
        return;
    }
    // In Change mode, going back to the stored entrance, or to one without a valid date, leaves
    // the start date alone without asking.
    if (entrance == m_readValues.value(kIdPodezd) || !warrantyEnd.toDate().isValid())
        return;
    // The proposed date is shown in dd.MM.yyyy format, and the date is changed only when the
    // operator answers yes.
    const QString question = QStringLiteral("Установить дату начала начислений по новому подъезду (%1)?")
                                 .arg(warrantyEnd.toDate().toString(QStringLiteral("dd.MM.yyyy")));
    if (dialogs().question(QStringLiteral("Внимание"), question))
        m_record->setValue(QStringLiteral("data_zakld"), warrantyEnd);
}

// ---------------------------------------------------------------------------------------------
// Disconnection
// ---------------------------------------------------------------------------------------------

bool SubscriberWindow::eventFilter(QObject* watched, QEvent* event) {
    // Remembers whether the last press on the checkbox came from the keyboard or the mouse. The
    // clicked signal follows the press, so onDisconnectionClicked sees the input that toggled it.
    // The event is still passed on to the base class.
    if (watched == m_disconnected) {
        if (event->type() == QEvent::KeyPress)
            m_tickedByKey = true;
        else if (event->type() == QEvent::MouseButtonPress)
            m_tickedByKey = false;
    }
    return shell::WorkstationWindow::eventFilter(watched, event);
}

// Ticked: the disconnection starts today (by keyboard only when no date is there yet); a
// subscriber stored as disconnected keeps its own start, since unticking and ticking again before
// storing changes nothing. Cleared: the date is emptied and the days of the disconnection that
// ends are added to "Было отключено" at once, so the operator sees the sum that will be stored.
void SubscriberWindow::onDisconnectionClicked(bool ticked) {
    const QString date = QStringLiteral("data_otkl");
    // Unticking empties the date and moves the ended disconnection's days into the earlier days.
    if (!ticked) {
        m_record->setValue(date, QVariant());
        addEndedDays();
        return;
    }
    // Runs before any date decision, so ticking again undoes the days added by the previous
    // untick.
    takeBackEndedDays();
    // A subscriber read as disconnected with a valid date gets its stored date back rather than
    // today.
    if (m_mode == Mode::Change && m_readValues.value(QStringLiteral("otkl")).toBool() &&
        m_readValues.value(date).toDate().isValid()) {
        m_record->setValue(date, m_readValues.value(date));
        return;
    }
    // A keyboard tick keeps a date already present; a mouse tick always sets today.
    if (m_tickedByKey && m_record->fieldValue(date).toDate().isValid())
        return;
    m_record->setValue(date, billing::Clock::today());
}

// The days of the stored disconnection within the charging period, as "Текущее отключение" was
// read with the record; nothing when the record has none or "Было отключено" is no number.
void SubscriberWindow::addEndedDays() {
    // When the current-days query returned no row, the days are an invalid QVariant. end returns
    // nothing in the cases listed above, and the field is then left as it is.
    const QString earlier = QStringLiteral("d_otkl");
    const QVariant days =
        m_currentDays->isEmpty() ? QVariant() : m_currentDays->fieldValue(QStringLiteral("period_dni_otkl"));
    if (const std::optional<qint64> shown = m_endedDays.end(m_record->fieldValue(earlier), days))
        m_record->setValue(earlier, *shown);
}

// Ticked again before storing: the disconnection goes on, its days are not yet "earlier" ones.
void SubscriberWindow::takeBackEndedDays() {
    // resume returns the figure to show once the added days are taken away, or nothing, in which
    // case the field stays as it is.
    const QString earlier = QStringLiteral("d_otkl");
    if (const std::optional<qint64> shown = m_endedDays.resume(m_record->fieldValue(earlier)))
        m_record->setValue(earlier, *shown);
}

// ---------------------------------------------------------------------------------------------
// Storing
// ---------------------------------------------------------------------------------------------

QVariantMap SubscriberWindow::recordValues() const {
    // Snapshot of every field of the record by name. It is used for baselines, checks, storing and
    // comparisons.
    QVariantMap values;
    for (const QString& f : m_record->fieldNames())
        values.insert(f, m_record->fieldValue(f));
    return values;
}

// The change as the store takes it: "Было отключено" shows the days of a disconnection ended here
// added already, while the store adds them itself from the stored row (so that they are counted
// once, as of the day stored): they are taken out again. A figure the operator corrected by hand
// is thereby stored as shown.
QVariantMap SubscriberWindow::valuesToModify() const {
    // Identical to recordValues except for d_otkl, which m_endedDays turns back into the figure
    // the store expects.
    QVariantMap values = recordValues();
    const QString earlier = QStringLiteral("d_otkl");
    values.insert(earlier, m_endedDays.toStore(values.value(earlier)));
    return values;
}

void SubscriberWindow::registerSubscriber() {
    // Register mode normally holds an Insert row already. Any other state is replaced by a fresh
    // row with defaults before the checks.
    if (m_record->state() != db::DataSetState::Insert)
        startNewSubscriber();
    // The checks run in order (required texts from the widgets, unstorable values, then the e-mail
    // address), and only the first problem found is shown.
    SubscriberInput input;
    input.city = m_cityBox->currentText();
    input.street = m_streetBox->currentText();
    input.house = m_houseBox->currentText();
    input.entrance = m_entranceBox->currentText();
    input.apartment = m_apartment->text();
    input.fio = m_fio->text();
    input.tariff = m_tariffBox->currentText();
    input.benefit = m_benefitBox->currentText();
    QString missing = SubscriberChecks::firstMissing(input);
    if (missing.isEmpty())
        missing = SubscriberChecks::unstorable(recordValues(), m_accountTyped);
    if (missing.isEmpty())
        missing = mailing::cardAddressProblem(m_record->fieldValue(QStringLiteral("e_mail")).toString());
    if (!missing.isEmpty()) {
        dialogs().message(ui::kFailureCaption, missing);
        return;
    }
    // Ticked without a date (by the keyboard): disconnected from today. A date the operator
    // picked in the calendar or typed is kept.
    if (m_disconnected->isChecked() && m_calendarFlag == kNoDatePicked &&
        !m_record->fieldValue(QStringLiteral("data_otkl")).toDate().isValid())
        m_record->setValue(QStringLiteral("data_otkl"), billing::Clock::today());
    // Registration writes synchronously in the GUI thread, unlike storeSubscriber, which waits for
    // the write on StatementWait.
    qint64 account = 0;
    try {
        account = SubscriberStore(workstation().session()).insert(recordValues(), m_accountTyped);
    } catch (const db::Error& e) {
        // The input stays in the window to be corrected.
        if (e.isIntegrityViolation())
            dialogs().message(ui::kFailureCaption,
                              ui::withServerText(SubscriberChecks::kDuplicate, e.message()));
        else
            showError(e);
        return;
    }
    // Enables the statement button and the printing of the subscriber just stored until something
    // is typed for the next one.
    m_lastStored = account;
    dialogs().message(QStringLiteral("Успех"), SubscriberChecks::kStored);
    // The next apartment of the same house: city, street, house and building stay chosen.
    startNewSubscriber();
    // Re-evaluated after the fresh row, so "Печать" now refers to the subscriber just stored.
    updatePrintButton();
}

void SubscriberWindow::storeSubscriber() {
    // Browse state means nothing is pending, so "Изменить" simply closes the window.
    const db::DataSetState state = m_record->state();
    if (state != db::DataSetState::Insert && state != db::DataSetState::Edit) {
        accept();
        return;
    }
    SubscriberInput input;
    input.benefit = m_benefitBox->currentText();
    // Only the benefit is required here. A typed account is checked only for an insert, since a
    // changed subscriber keeps its key.
    QString missing = SubscriberChecks::missingForStore(input);
    if (missing.isEmpty())
        missing =
            SubscriberChecks::unstorable(recordValues(), m_accountTyped && state == db::DataSetState::Insert);
    if (missing.isEmpty())
        missing = mailing::cardAddressProblem(m_record->fieldValue(QStringLiteral("e_mail")).toString());
    if (!missing.isEmpty()) {
        dialogs().message(ui::kFailureCaption, missing);
        return;
    }
    // Only RegisterInEntrance reaches this point with an Insert row, and its entrance comes from
    // the main window, not from a choice.
    if (state == db::DataSetState::Insert && !m_record->fieldValue(kIdPodezd).isValid()) {
        // No current entrance in the main window: a subscriber is never stored without one.
        dialogs().message(ui::kFailureCaption, QStringLiteral("Выберите подъезд"));
        return;
    }
    // Set before the wait starts and cleared in its completion, so a second click while the write
    // is running does nothing.
    if (m_storing)
        return;
    // The row is written on the waiting window's thread (another workstation may hold it for up
    // to the lock time-out); the window takes the outcome when it comes.
    struct Stored {
        qint64 account = 0;
        bool changedElsewhere = false;
    };
    // The worker and the completion share one Stored through the shared pointer. Values, flags and
    // read values are copied into the worker, so it reads none of the window's members while the
    // GUI thread goes on; only the session is shared by reference.
    auto stored = std::make_shared<Stored>();
    const bool inserting = state == db::DataSetState::Insert;
    const QVariantMap values = inserting ? recordValues() : valuesToModify();
    const bool accountTyped = m_accountTyped;
    const qint64 edited = m_editedAccount;
    const QVariantMap read = m_readValues;
    db::Session& session = workstation().session();
    m_storing = true;
    ui::StatementWait::run(
        session, this,
        [&session, stored, inserting, values, accountTyped, edited, read] {
            // Three outcomes: a new account, a change stored under the edited account, or a row
            // that another workstation changed after it was read.
            SubscriberStore store(session);
            if (inserting)
                stored->account = store.insert(values, accountTyped);
            else if (store.modify(edited, values, read) == SubscriberStore::Outcome::ChangedElsewhere)
                stored->changedElsewhere = true;
            else
                stored->account = edited;
        },
        [this, stored, inserting](std::exception_ptr failure) {
            // Cleared first, so a new attempt is possible whatever storeFinished does.
            m_storing = false;
            ui::guarded(dialogs(), [&] {
                storeFinished(failure, stored->account, stored->changedElsewhere, inserting);
            });
        });
}

void SubscriberWindow::storeFinished(std::exception_ptr failure, qint64 account, bool changedElsewhere,
                                     bool inserted) {
    // A failure is rethrown only to sort db::Error kinds. Other exception types leave this
    // function. On every db::Error the window stays open with its input.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const db::Error& e) {
        if (e.isIntegrityViolation())
            dialogs().message(ui::kFailureCaption,
                              ui::withServerText(SubscriberChecks::kDuplicate, e.message()));
        else if (e.isLockTimeout())
            dialogs().message(ui::kFailureCaption, SubscriberChecks::kBusy);
        else
            showError(e);
        return;
    }
    if (changedElsewhere) {
        // The operator sees what is stored now and may make the change again on it.
        dialogs().message(ui::kFailureCaption, SubscriberChecks::kChangedElsewhere);
        // Rereads the row as stored now. A row that no longer exists leaves the record empty and
        // closes the window.
        readRecord(m_editedAccount);
        if (m_record->isEmpty())
            accept();
        return;
    }
    // Only an insert sets m_lastStored; a change keeps m_editedAccount.
    if (inserted)
        m_lastStored = account;
    m_calendarFlag = kNoDatePicked;
    // The row was written by SubscriberStore, not by the dataset, so the dataset's pending insert
    // or edit is cancelled rather than posted before closing.
    m_record->cancel();
    accept();
}

void SubscriberWindow::clearInput() {
    // Same as starting a new subscriber. In entrance mode it takes the main window's current
    // entrance again.
    startNewSubscriber();
}

// ---------------------------------------------------------------------------------------------
// The contract
// ---------------------------------------------------------------------------------------------

// Something typed for the new subscriber on screen (registration, before it is stored).
bool SubscriberWindow::newSubscriberTyped() const {
    // A value counts when it is valid, not null and not blank after trimming: "  " does not count,
    // "12" does. Address, tariff, money and day fields are not checked, so defaults and address
    // choices alone never count as typed.
    if (m_mode == Mode::Change || m_record->state() != db::DataSetState::Insert)
        return false;
    for (const char* f : {"fio", "n_kvartiri", "n_kvartiri_liter", "seriya_pasporta", "n_pasporta",
                          "kem_vidan", "n_phone", "data_vidachi"}) {
        const QVariant v = m_record->fieldValue(QString::fromLatin1(f));
        if (v.isValid() && !v.isNull() && !v.toString().trimmed().isEmpty())
            return true;
    }
    return false;
}

void SubscriberWindow::updatePrintButton() {
    // Change mode needs an edited account. Registration needs typed input or a subscriber stored
    // during this opening. Without a print callback the button always stays disabled.
    const bool something =
        m_mode == Mode::Change ? m_editedAccount != 0 : newSubscriberTyped() || m_lastStored != 0;
    m_print->setEnabled(something && m_printContract);
}

// The subscriber as the window shows it, by the columns the contract reads.
QVariantMap SubscriberWindow::contractValues() const {
    // Builds the values from the record and the shown address.
    QVariantMap v;
    for (const char* f : {"fio", "seriya_pasporta", "n_pasporta", "kem_vidan", "data_vidachi", "n_phone"})
        v.insert(QString::fromLatin1(f), m_record->fieldValue(QString::fromLatin1(f)));
    const QVariant apartment = m_record->fieldValue(QStringLiteral("n_kvartiri"));
    const QVariant letter = m_record->fieldValue(QStringLiteral("n_kvartiri_liter"));
    // Apartment and letter joined as "nlk": 12 and "А" give "12А", and a null part adds nothing.
    v.insert(QStringLiteral("nlk"), (apartment.isNull() ? QString() : apartment.toString()) +
                                        (letter.isNull() ? QString() : letter.toString()));
    const char* address[] = {"city", "street", "n_dom_s_literoy", "korpus", "n_podezda"};
    // While the address text panel is shown, the address comes from the entrance's row (empty
    // values when it has none); while the picker is shown, it comes from the combos' texts, even
    // before an entrance is picked.
    if (m_choicePanel->isHidden()) {
        for (const char* f : address)
            v.insert(QString::fromLatin1(f),
                     m_address->isEmpty() ? QVariant() : m_address->fieldValue(QString::fromLatin1(f)));
    } else {
        const ui::DbLookupCombo* boxes[] = {m_cityBox, m_streetBox, m_houseBox, m_buildingBox, m_entranceBox};
        for (int i = 0; i < 5; ++i)
            v.insert(QString::fromLatin1(address[i]), boxes[i]->currentText());
    }
    return v;
}

// The contract of the subscriber on screen: the one being changed or typed, with what the window
// shows; right after a registration (nothing typed yet for the next one) the one just stored. The
// main window's current subscriber is made this one where it can be.
void SubscriberWindow::printContract() {
    // Without a callback there is nothing to print, and the button is disabled too.
    if (!m_printContract)
        return;
    const bool typed = newSubscriberTyped();
    // Change mode uses the edited account; registration with typed input uses 0 (not stored yet);
    // otherwise the subscriber just stored. No account and nothing typed gives no print.
    const qint64 account = m_mode == Mode::Change ? m_editedAccount : typed ? 0 : m_lastStored;
    if (account == 0 && !typed)
        return;
    shell::Workstation& ws = workstation();
    if (account != 0) {
        // Reads the stored subscriber's entrance, then makes that entrance and then the subscriber
        // current in the main lists. The subscriber lookup runs only if the entrance was found.
        const QVariant entrance =
            ws.session().read(sql::kSubscriberEntrance, {{kIdAbonenta, account}}).scalar();
        const bool located = ws.entrances().locate(kIdPodezd, entrance) &&
                             ws.subscribers().locate(kIdAbonenta, QVariant(account));
        // Only registration stops when they cannot be located. In Change mode the window's own
        // values are passed, and an empty map is passed only for a just-stored subscriber, whose
        // data then comes from the main list's current row.
        if (!located && m_mode != Mode::Change) {
            dialogs().message(ui::kFailureCaption, SubscriberChecks::kNotInMainList);
            return;
        }
    }
    // The subscriber as shown when it is not (or not as shown) the main list's current one.
    m_printContract(m_mode == Mode::Change || typed ? contractValues() : QVariantMap());
}

// ---------------------------------------------------------------------------------------------
// Keys and closing
// ---------------------------------------------------------------------------------------------

void SubscriberWindow::keyPressEvent(QKeyEvent* event) {
    // F5 rereads every list without touching the record; other keys go to the base class.
    if (event->key() == Qt::Key_F5) {
        ui::guarded(dialogs(), [this] { rereadLists(); });
        return;
    }
    shell::WorkstationWindow::keyPressEvent(event);
}

void SubscriberWindow::hideEvent(QHideEvent* event) {
    // A close by the program cancels any pending input and returns to Register mode with its
    // layout, so the hidden window matches its starting state. Spontaneous hides, such as
    // minimising, keep everything.
    if (!event->spontaneous()) {
        m_record->cancel();
        m_mode = Mode::Register;
        applyModeLayout();
    }
    ui::BaseWindow::hideEvent(event);
}

} // namespace subscribers
