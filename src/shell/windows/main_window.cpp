#include "shell/windows/main_window.h"

#include "billing/charge_statements.h"
#include "billing/clock.h"
#include "billing/period_text.h"
#include "platform/db/error.h"
#include "platform/ui/access_keys.h"
#include "platform/ui/base_window.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "platform/ui/single_line.h"
#include "platform/ui/upper_case_line_edit.h"
#include "platform/ui/whole_values.h"
#include "platform/ui/window_color.h"
#include "shell/base/address_navigator.h"
#include "shell/base/command_map.h"
#include "shell/base/grid_columns.h"
#include "shell/core/workstation.h"
#include "shell/windows/login_dialog.h"
#include "shell/windows/password_list.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

const QColor kGreen(0, 128, 0);
const QColor kMaroon(128, 0, 0);

QVector<ui::GridColumn> gridColumns(const QVector<shell::SettingsColumn>& table) {
    QVector<ui::GridColumn> columns;
    for (const shell::SettingsColumn& c : table)
        columns << ui::GridColumn(c.field, c.title);
    return columns;
}

// The entrance grid's columns, with the colours of the dates.
QVector<ui::GridColumn> entranceColumns() {
    QVector<ui::GridColumn> entrances = gridColumns(shell::GridColumns::mainEntrances());
    for (ui::GridColumn& c : entrances) {
        if (c.field == QLatin1String("data_montaga"))
            c.textColor = kGreen;
        if (c.field == QLatin1String("data_nachisl"))
            c.textColor = Qt::blue;
        if (c.field == QLatin1String("data_nachis"))
            c.textColor = kMaroon;
        if (c.field == QLatin1String("parol"))
            c.visible = false; // hidden until the settings show it
    }
    return entrances;
}

QLabel* caption(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

// A label that shows changing values keeps the width of the widest of them, so that the controls
// beside it stay in place when the value changes.
void reserveWidth(QLabel* label, const QStringList& values) {
    int widest = 0;
    for (const QString& v : values)
        widest = qMax(widest, label->fontMetrics().horizontalAdvance(v));
    const QMargins m = label->contentsMargins();
    label->setFixedWidth(widest + m.left() + m.right() + 2 * label->margin());
}

// The widest values of the panel labels: counts up to six digits, any date, any weekday, any
// number of months per notice.
void reservePanelWidths(QLabel* entrances, QLabel* subscribers, QLabel* today, QLabel* weekday,
                        QLabel* months) {
    const QString count(6, QLatin1Char('0'));
    reserveWidth(entrances, {count});
    reserveWidth(subscribers, {count});
    QStringList dates, weekdays;
    for (int day = 0; day < 7; ++day) {
        const QDate date = QDate(2000, 12, 25).addDays(day); // two-digit day and month, all weekdays
        dates << QLocale().toString(date, QLocale::ShortFormat);
        weekdays << billing::PeriodText::weekdayName(date);
    }
    reserveWidth(today, dates);
    reserveWidth(weekday, weekdays);
    QStringList texts;
    for (int n : {1, 3, 6, 12})
        texts << billing::ChargeStatements::monthsText(n);
    reserveWidth(months, texts);
}

} // namespace

MainWindow::MainWindow(Workstation& workstation, ui::Dialogs& dialogs, shell::CommandRegistry& commands,
                       QWidget* parent)
    : QMainWindow(parent), m_ws(workstation), m_dialogs(dialogs),
      m_commands(commands), m_context{workstation, dialogs, commands, this} {
    setObjectName(QStringLiteral("TForm2"));
    setWindowTitle(QStringLiteral("База данных абонентов"));
    resize(901, 505);
    // Access letters work with the Latin layout too, in this window and those it opens.
    ui::acceptLatinAccessKeys(this);
    buildLayout();
    defineGridColumns();
    buildCommands();
    connectLists();
    // The login (second in the start-up order) and the password list are the shell's own.
    m_login = new LoginDialog(m_context);
    connect(m_login, &LoginDialog::loggedIn, this, &MainWindow::onLoggedIn);
    connect(m_login, &LoginDialog::cancelled, this, &QWidget::close);
    m_passwords = addWindowOnDemand<PasswordList>(m_context, shell::CommandId::Passwords);
    m_commands.add(shell::CommandId::Exit, [this] { exitFromMenu(); });
    m_commands.add(shell::CommandId::Refresh, [this] { refresh(); });
    // A failure no command handler answered: the message, and the window stays open.
    m_commands.setFailureHandler(
        [this](const QString& text) { m_dialogs.message(ui::kFailureCaption, text); });

    connect(&m_administrator, &AdministratorMode::entered, this, [this] {
        for (shell::CommandId id : {shell::CommandId::Passwords, shell::CommandId::Requisites})
            m_commands.action(id)->setVisible(true);
    });
    connect(&m_ws, &Workstation::settingsApplied, this, [this] {
        applyColumnVisibility();
        updateCounters();
        m_months->setText(m_ws.monthsLabel());
    });
    connect(&m_ws, &Workstation::colorChanged, this, [this] { applyColor(); });
    connect(&m_ws, &Workstation::periodTextChanged, m_periodText, &QLineEdit::setText);
    connect(&m_ws, &Workstation::entrancesChanged, this, &MainWindow::updateCounters);
    connect(&m_ws, &Workstation::subscribersChanged, this, &MainWindow::updateCounters);

    // F5 anywhere in the window refreshes, like the tool button (the action carries the key).
    // The window's actions are its keys: the grids' context menus list them with their keys.
    addAction(m_commands.action(shell::CommandId::Refresh));
    // Ctrl+F goes to the search field.
    auto* find = new QAction(QStringLiteral("Найти"), this);
    find->setObjectName(QStringLiteral("goToSearch"));
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    addAction(find);
    connect(find, &QAction::triggered, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
}

MainWindow::~MainWindow() = default;

QList<qint64> MainWindow::selectedSubscribers() const {
    QList<qint64> accounts;
    for (const QVariant& key : m_subscribers->selectedKeys())
        accounts << key.toLongLong();
    return accounts;
}

void MainWindow::buildLayout() {
    auto* central = new QWidget(this);
    setCentralWidget(central);

    m_panel2 = new QFrame(central);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->setFrameShape(QFrame::StyledPanel);
    m_search = new ui::UpperCaseLineEdit(m_panel2);
    m_search->setObjectName(QStringLiteral("Edit1"));
    m_search->setToolTip(QStringLiteral("Введите лицевой счет "));
    auto* find = new QPushButton(QStringLiteral("Найти"), m_panel2);
    find->setAutoDefault(true); // Enter on the focused button presses it, as in every window
    find->setObjectName(QStringLiteral("Button1"));
    find->setToolTip(QStringLiteral("Нажмите для поиска"));
    m_entranceCount = new QLabel(m_panel2);
    m_entranceCount->setObjectName(QStringLiteral("Label6"));
    m_subscriberCount = new QLabel(m_panel2);
    m_subscriberCount->setObjectName(QStringLiteral("Label8"));
    // A date edit of the widget layer, so a date can be typed as well as picked.
    m_chargeDate = new ui::DbDateEdit(m_panel2);
    m_chargeDate->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
    m_chargeDate->setNullableDate(billing::Clock::today());
    auto* filter = new QPushButton(QStringLiteral("фильтровать"), m_panel2);
    filter->setAutoDefault(true);
    filter->setObjectName(QStringLiteral("BitBtn5"));
    m_today = new QLabel(m_panel2);
    m_today->setObjectName(QStringLiteral("Label1"));
    m_weekday = new QLabel(m_panel2);
    m_weekday->setObjectName(QStringLiteral("Label4"));
    // Two rows, so that the panel fits the default width of the window. The labels that show
    // changing values have fixed widths, so nothing beside them moves when a value changes.
    auto* rows = new QVBoxLayout(m_panel2);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    rows->addLayout(first);
    rows->addLayout(second);
    first->addWidget(caption(QStringLiteral("Поиск"), m_panel2));
    first->addWidget(m_search, 1);
    first->addWidget(find);
    first->addSpacing(12);
    first->addWidget(caption(QStringLiteral("Текущая дата"), m_panel2));
    first->addWidget(m_today);
    first->addWidget(m_weekday);
    second->addWidget(caption(QStringLiteral("Количество подьездов"), m_panel2));
    second->addWidget(m_entranceCount);
    second->addWidget(caption(QStringLiteral("Количество абонентов"), m_panel2));
    second->addWidget(m_subscriberCount);
    second->addWidget(caption(QStringLiteral("Дата начислений"), m_panel2));
    second->addWidget(m_chargeDate);
    second->addWidget(filter);
    second->addStretch(1);

    auto* left = new QWidget(central);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // The city box over the workstation's lists; the entrance grid's columns are those the
    // settings dialog shows or hides.
    AddressControls controls;
    controls.cityBox = true;
    controls.entranceGrid = QStringLiteral("DBGridEh2");
    controls.entranceColumns = entranceColumns();
    m_address = new AddressNavigator(m_ws.addressLists(), controls, left);
    m_streets = m_address->streetGrid();
    m_entrances = m_address->entranceGrid();
    // The entrance's address, maker and dates read whole, the grid scrolling rather than cut one.
    ui::showWhole(
        *m_entrances,
        {QStringLiteral("city"), QStringLiteral("street"), QStringLiteral("n_dom_s_literoy"),
         QStringLiteral("korpus"), QStringLiteral("n_podezda"), QStringLiteral("name"),
         QStringLiteral("parol")},
        ui::GridColumn::Whole::Always,
        {QStringLiteral("data_montaga"), QStringLiteral("data_nachisl"), QStringLiteral("data_nachis")});
    leftLayout->addWidget(caption(QStringLiteral("Город"), left));
    leftLayout->addWidget(m_address->cityBox());
    leftLayout->addWidget(caption(QStringLiteral("Улица"), left));
    leftLayout->addWidget(m_streets, 1);

    auto* right = new QSplitter(Qt::Vertical, central);
    m_subscribers = new ui::DbGrid(right);
    m_subscribers->setObjectName(QStringLiteral("DBGridEh1"));
    right->addWidget(m_entrances);
    right->addWidget(m_subscribers);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 2);

    auto* middle = new QSplitter(Qt::Horizontal, central);
    middle->addWidget(left);
    middle->addWidget(right);
    middle->setStretchFactor(1, 1);
    middle->setSizes({200, 700});

    m_panel1 = new QFrame(central);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFrameShape(QFrame::StyledPanel);
    auto* bottom = new QHBoxLayout(m_panel1);
    bottom->setObjectName(QStringLiteral("Panel1Layout"));
    m_months = new QLabel(m_panel1);
    m_months->setObjectName(QStringLiteral("Label13"));

    m_periodText = new QLineEdit(central);
    m_periodText->setObjectName(QStringLiteral("Edit2"));
    m_periodText->setVisible(false);

    reservePanelWidths(m_entranceCount, m_subscriberCount, m_today, m_weekday, m_months);

    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_panel2);
    layout->addWidget(middle, 1);
    layout->addWidget(m_panel1);

    connect(find, &QPushButton::clicked, this, &MainWindow::findStreetOrSubscriber);
    connect(m_search, &QLineEdit::returnPressed, this, &MainWindow::findCityOrSubscriber);
    connect(filter, &QPushButton::clicked, this, &MainWindow::filterByChargeDate);
}

void MainWindow::defineGridColumns() {
    // The columns and titles of the two grids are those the settings dialog shows or hides.
    QVector<ui::GridColumn> subscribers = gridColumns(shell::GridColumns::mainSubscribers());
    for (ui::GridColumn& c : subscribers) {
        if (c.field == QLatin1String("otkl")) {
            c.checkMark = true;
            c.alignment = Qt::AlignCenter;
        }
        if (c.field == QLatin1String("otkl") || c.field == QLatin1String("n_kvartiri_liter"))
            c.sortable = false;
        if (c.field == QLatin1String("ssumma"))
            c.textColor = c.titleColor = kGreen;
        // Amounts are shown whole, names too where the grid has room.
        for (const char* amount : {"znachenie", "ssumma", "xxx"})
            if (c.field == QLatin1String(amount))
                c.wholeValues = ui::GridColumn::Whole::Always;
        for (const char* name : {"fio", "street"})
            if (c.field == QLatin1String(name))
                c.wholeValues = ui::GridColumn::Whole::WhenRoom;
        if (c.field == QLatin1String("xxx"))
            c.textColor = Qt::red;
    }
    m_subscribers->setColumns(subscribers);
    m_subscribers->setMultiSelect(true);
    m_subscribers->setFitToWidth(true);
    m_subscribers->setKeyField(QStringLiteral("id_abonenta"));

    m_subscribers->setDataSet(&m_ws.subscribers());
}

void MainWindow::buildCommands() {
    using shell::CommandMap;
    QHash<QString, QMenu*> menus;
    for (const QString& title : CommandMap::mainMenus())
        menus.insert(title, menuBar()->addMenu(CommandMap::menuTitle(title)));
    m_popup1 = new QMenu(this);
    m_popup1->setObjectName(CommandMap::kSubscriberMenu);
    m_popup2 = new QMenu(this);
    m_popup2->setObjectName(CommandMap::kEntranceMenu);
    menus.insert(CommandMap::kSubscriberMenu, m_popup1);
    menus.insert(CommandMap::kEntranceMenu, m_popup2);

    // Every place of a command shows the command's one action. A context-menu item whose caption
    // differs from the main menu's gives the action its own caption while its menu is open.
    struct OwnCaption {
        QAction* action;
        QString own, shared;
    };
    QHash<QMenu*, QVector<OwnCaption>> ownCaptions;
    auto* buttons = static_cast<QHBoxLayout*>(m_panel1->layout());
    for (const shell::CommandPlacement& place : CommandMap::all()) {
        QAction* action = m_commands.action(place.id);
        if (place.menu == CommandMap::kToolPanel) {
            // The button keeps its own hint and follows the action's enabled state.
            auto* b = new QToolButton(m_panel1);
            b->setObjectName(place.objectName);
            b->setToolTip(place.caption);
            b->setIcon(action->icon());
            b->setIconSize(QSize(24, 24));
            b->setEnabled(action->isEnabled());
            buttons->addWidget(b);
            connect(b, &QToolButton::clicked, action, &QAction::trigger);
            connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
            continue;
        }
        QMenu* menu = menus.value(place.menu);
        menu->addAction(action);
        const QString text = CommandMap::menuText(place);
        if (text != action->text())
            ownCaptions[menu].push_back({action, text, action->text()});
    }
    for (auto it = ownCaptions.cbegin(); it != ownCaptions.cend(); ++it) {
        const auto captions = it.value();
        connect(it.key(), &QMenu::aboutToShow, this, [captions] {
            for (const OwnCaption& c : captions)
                c.action->setText(c.own);
        });
        connect(it.key(), &QMenu::aboutToHide, this, [captions] {
            for (const OwnCaption& c : captions)
                c.action->setText(c.shared);
        });
    }
    buttons->addStretch(1);
    buttons->addWidget(caption(QStringLiteral("Начисление за"), m_panel1));
    buttons->addWidget(m_months);
    // The administrator's items appear with administrator mode.
    for (shell::CommandId id : {shell::CommandId::Passwords, shell::CommandId::Requisites})
        m_commands.action(id)->setVisible(false);

    m_subscribers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_subscribers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_popup1->popup(m_subscribers->viewport()->mapToGlobal(p)); });
    m_entrances->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_entrances, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_popup2->popup(m_entrances->viewport()->mapToGlobal(p)); });
}

void MainWindow::connectLists() {
    // A list that cannot follow its master keeps its rows; the server's message is shown once.
    ui::showFailuresOf(m_dialogs, &m_ws, &Workstation::failed, this);
    // The city box shows the city list's current row; a choice moves the list (its streets
    // follow) and shows the entrances of the whole city; a street clicked, those of the street.
    connect(m_address, &AddressNavigator::cityChosen, this,
            [this] { switchEntrances(&Workstation::showEntrancesOfCity); });
    connect(m_address, &AddressNavigator::streetChosen, this,
            [this] { switchEntrances(&Workstation::showEntrancesOfStreet); });
    connect(m_address, &AddressNavigator::entranceChosen, this, [this] {
        updateCounters();
        clearSubscriberSelection();
    });
    connect(m_subscribers, &QAbstractItemView::clicked, this,
            [this] { m_subscriberCount->setText(QString::number(m_ws.subscribers().rowCount())); });
}

void MainWindow::switchEntrances(bool (Workstation::*show)()) {
    // A failure keeps the lists as they were; the workstation has reported it.
    if (!(m_ws.*show)())
        return;
    updateCounters();
    clearSubscriberSelection();
}

void MainWindow::updateCounters() {
    m_entranceCount->setText(QString::number(m_ws.entrances().rowCount()));
    m_subscriberCount->setText(QString::number(m_ws.subscribers().rowCount()));
}

void MainWindow::clearSubscriberSelection() {
    m_subscribers->clearSelection();
}

void MainWindow::filterByChargeDate() {
    // Emptied, the date edit filters by today.
    const QDate date =
        m_chargeDate->nullableDate().isValid() ? m_chargeDate->nullableDate() : billing::Clock::today();
    if (m_ws.showEntrancesDueBefore(date))
        updateCounters();
}

void MainWindow::findStreetOrSubscriber() {
    const QString text = ui::enteredText(m_search); // names are stored trimmed, on one line
    if (m_ws.streets().locate(QStringLiteral("street"), text)) {
        // The entrances follow the street they belong to.
        if (m_ws.entranceMode() != EntranceMode::ByStreet)
            m_ws.showEntrancesOfStreet();
        updateCounters();
        return;
    }
    m_ws.subscribers().locate(QStringLiteral("fio"), text);
    emit subscriberCardRequested(text);
}

void MainWindow::findCityOrSubscriber() {
    const QString text = ui::enteredText(m_search); // names are stored trimmed, on one line
    if (m_ws.cities().locate(QStringLiteral("city"), text)) {
        updateCounters();
        return;
    }
    emit subscriberCardRequested(text);
}

void MainWindow::refresh() {
    // The activation step re-reads the subscriber list: the one re-read.
    ui::guarded(m_dialogs, [&] {
        if (m_ws.requisites().isOpen())
            m_ws.requisites().refresh();
        m_ws.refreshPeriod();
    });
    showToday();
    for (ui::DbGrid* g : {m_subscribers, m_entrances, m_streets})
        g->viewport()->update();
}

void MainWindow::onActivated() {
    try {
        m_ws.refreshPeriod();
        m_periodFailed = false;
    } catch (const db::Error& e) {
        // The connection may be gone; the next activation tries again. Said once, not at every
        // activation while it lasts.
        if (!m_periodFailed)
            ui::showFailure(m_dialogs, e);
        m_periodFailed = true;
    }
    showToday();
}

void MainWindow::showToday() {
    const QDate today = billing::Clock::today();
    m_today->setText(QLocale().toString(today, QLocale::ShortFormat));
    m_weekday->setText(billing::PeriodText::weekdayName(today));
    updateCounters();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !m_revealed)
        return;
    if (m_skipActivation) {
        m_skipActivation = false;
        return;
    }
    onActivated();
}

void MainWindow::applyColumnVisibility() {
    shell::GridColumns::applyVisibility(*m_subscribers, shell::GridColumns::mainSubscribers(),
                                        m_ws.settings());
    shell::GridColumns::applyVisibility(*m_entrances, shell::GridColumns::mainEntrances(), m_ws.settings());
}

void MainWindow::applyColor() {
    ui::WindowColor::applyToAll({this, m_panel1, m_panel2},
                                ui::WindowColor::fromNumber(m_ws.settings().colorNumber()));
    // Every other window of the workstation is a child of this one.
    for (ui::BaseWindow* w : findChildren<ui::BaseWindow*>())
        w->applyWorkstationColor();
}

void MainWindow::start() {
    settings::WorkstationSettings& s = m_ws.settings();
    // Layouts, sizes and the colour: a failure leaves the designed defaults.
    m_subscribers->restoreLayout(s.file(), QStringLiteral("Form2DBGridEh1"));
    m_entrances->restoreLayout(s.file(), QStringLiteral("Form2DBGridEh2"));
    resize(s.mainWindowClientSize());
    applyColor();
    m_months->setText(m_ws.monthsLabel());
    // The login comes before anything of the window can be seen: the window is shown only
    // after a valid password (a transparent window is not honoured without a compositor).
    m_dialogs.showModal(m_login);
}

PasswordList* MainWindow::passwordList() const {
    return m_passwords.get();
}

void MainWindow::onLoggedIn(LoginResult result) {
    if (result == LoginResult::Administrator)
        m_administrator.enter();
    // The main lists are read once the password is accepted, so the login never waits for them,
    // and on a worker, so the window shows at once and they fill when read; lists the caller
    // opened already are kept. A failure to read them ends the program (main() says why).
    if (!m_ws.subscribers().isOpen())
        m_ws.openListsInBackground([this](const std::optional<db::Error>& failure) {
            if (!failure) {
                updateCounters();
                return;
            }
            m_listFailure = *failure;
            close();
        });
    m_chargeDate->setNullableDate(billing::Clock::today());
    reveal();
}

void MainWindow::reveal() {
    if (m_ws.settings().mainWindowState() == 2)
        showMaximized();
    else
        show();
    m_ws.cities().first();
    // The activation step runs once for the showing, here: an activation that came with show()
    // found the window not yet revealed, and the one a window manager gives the new window later
    // is skipped.
    m_skipActivation = !isActiveWindow();
    m_revealed = true;
    onActivated();
}

void MainWindow::exitFromMenu() {
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!m_closed) {
        m_closed = true;
        settings::WorkstationSettings& s = m_ws.settings();
        m_subscribers->saveLayout(s.file(), QStringLiteral("Form2DBGridEh1"));
        m_entrances->saveLayout(s.file(), QStringLiteral("Form2DBGridEh2"));
        const QSize size = isMaximized() || isMinimized() ? normalGeometry().size() : this->size();
        s.setMainWindowClientSize(size);
        s.setMainWindowState(isMaximized() ? 2
                                           : (isMinimized() ? 1 : (m_revealed ? 0 : s.mainWindowState())));
        m_login->close();
    }
    event->accept();
}

} // namespace shell
