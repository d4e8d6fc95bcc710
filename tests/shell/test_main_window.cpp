// The main window through its controls: login, lists and counters, search, sorting, refresh,
// the password list, and what survives a restart.
#include "korvel/window_installers.h"
#include "platform/ui/access_keys.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/base/command_map.h"
#include "shell/core/workstation.h"
#include "shell/windows/login_dialog.h"
#include "shell/windows/main_window.h"
#include "shell/windows/password_list.h"
#include "tests/support/connection_gate.h"
#include "tests/support/dataset_values.h"
#include "tests/support/test_database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using testsupport::Fixture;
using namespace testsupport::literals;

namespace {

// One running workstation: context, scripted dialogs and the main window.
struct Shell {
    Shell(const testsupport::TestDatabase& db, const QString& dir) : Shell(db.connect(), dir) {}
    Shell(std::unique_ptr<db::Session> session, const QString& dir)
        : ws(std::move(session), dir + "/dat.ini", dir), window(ws, dialogs, commands) {
        korvel::installWindows(window.context());
        window.start(); // the main lists are read after the login, as in main()
    }
    shell::Workstation ws;
    ui::ScriptedDialogs dialogs;
    shell::CommandRegistry commands;
    shell::MainWindow window;

    template <class T> T* find(const char* name) {
        // The commands' actions belong to the registry; the window holds the other controls.
        if constexpr (std::is_same_v<T, QAction>)
            return commands.findChild<QAction*>(QString::fromLatin1(name));
        else
            return window.findChild<T*>(QString::fromLatin1(name));
    }
    ui::DbGrid* grid(const char* name) { return find<ui::DbGrid>(name); }
    QString label(const char* name) { return find<QLabel>(name)->text(); }
    // Logs in and, unless told not to, waits until the main lists have been read (the window
    // shows before them) or their failure has closed the window.
    void login(const QString& password, bool waitForLists = true) {
        auto* login = window.loginDialog();
        login->findChild<QLineEdit*>("Edit1")->setText(password);
        login->findChild<QPushButton*>("BitBtn1")->click();
        if (waitForLists && window.isVisible())
            QTRY_VERIFY(ws.requisites().isOpen() || window.isClosed());
    }
    void clickTitle(ui::DbGrid* g, const QString& field) {
        const int section = g->columnOfField(field);
        QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(g->horizontalHeader()->sectionViewportPosition(section) +
                                     g->horizontalHeader()->sectionSize(section) / 2,
                                 5));
    }
    void clickRow(ui::DbGrid* g, int row) {
        const QRect r = g->visualRect(g->model()->index(row, 0));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
};

// An item's text as the menu shows it, without its access key mark.
QString shown(const QAction* action) {
    return shell::CommandMap::withoutAccessKey(action->text());
}

// Types text key by key (QTest::keyClicks knows only ASCII).
void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

} // namespace

using testsupport::columnValues;

class TestMainWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
    qint64 m_account = 0;

    // Two cities; ОМСК has two streets, ЛЕНИНА with two entrances (houses 5 and 3), МИРА with one.
    void fill() {
        auto s = m_db->connect();
        Fixture f(*s);
        const int omsk = f.city("ОМСК");
        const int tomsk = f.city("ТОМСК");
        const int lenina = f.street(omsk, "ЛЕНИНА");
        const int mira = f.street(omsk, "МИРА");
        const int lesnaya = f.street(tomsk, "ЛЕСНАЯ");
        const int e5 = f.entrance(lenina, 5, 1);
        const int e3 = f.entrance(lenina, 3, 2);
        f.entrance(mira, 7, 1);
        f.entrance(lesnaya, 1, 1);
        const int tariff = f.tariff(300_rub);
        const int benefit = f.benefit(0);
        s->exec("update korvel.podezd set data_nachis = current_date - 40 where id_podezd = :a", {{"a", e3}});
        s->exec("update korvel.podezd set data_nachis = current_date where id_podezd = :a", {{"a", e5}});
        Fixture::Subscriber sub;
        sub.tariff = tariff;
        sub.benefit = benefit;
        sub.chargeStart = QDate::currentDate().addMonths(-2);
        sub.entrance = e3;
        for (int apt : {1, 2, 3}) {
            sub.apartment = apt;
            sub.fio = QStringLiteral("АБОНЕНТ %1").arg(apt);
            const qint64 id = f.subscriber(sub);
            if (apt == 2)
                m_account = id;
        }
        sub.entrance = e5;
        sub.apartment = 9;
        sub.fio = "ПЕТРОВ П.П.";
        f.subscriber(sub);
    }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_dir = std::make_unique<QTemporaryDir>();
        fill();
    }
    void cleanup() {
        m_dir.reset();
        m_db.reset();
    }

    void loginDecidesWhatIsSeen_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("admitted");
        QTest::addColumn<bool>("administrator");
        QTest::newRow("master code") << "9086" << true << true;
        QTest::newRow("stored password") << "пароль" << true << false;
        QTest::newRow("wrong password") << "ПАРОЛЬ" << false << false;
    }
    void loginDecidesWhatIsSeen() {
        QFETCH(QString, typed);
        QFETCH(bool, admitted);
        QFETCH(bool, administrator);
        m_db->connect()->exec("insert into korvel.parol(parol) values ('пароль')");
        Shell shell(*m_db, m_dir->path());
        QVERIFY(!shell.window.isVisible()); // nothing of the window before the login
        QCOMPARE(shell.dialogs.modalWindows().size(), 1);
        QCOMPARE(shell.dialogs.modalWindows().first().data(), shell.window.loginDialog());
        shell.login(typed);
        QCOMPARE(shell.window.isVisible(), admitted);
        QCOMPARE(shell.window.administratorMode().isOn(), administrator);
        QCOMPARE(shell.find<QAction>("N33")->isVisible(), administrator);
        QCOMPARE(shell.find<QAction>("N41")->isVisible(), administrator);
        QVERIFY(shell.find<QAction>("N58")->isVisible());
        if (!admitted) {
            QCOMPARE(shell.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QCOMPARE(shell.dialogs.takeLastMessage().text, QStringLiteral("Пароль неверен"));
            QVERIFY(shell.window.loginDialog()->isVisible()); // stays for another try
            QVERIFY(shell.window.loginDialog()->findChild<QLineEdit*>("Edit1")->text().isEmpty());
        }
    }

    void cancelAndCloseBoxEndTheProgram_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Отмена") << false;
        QTest::newRow("close box") << true;
    }
    void cancelAndCloseBoxEndTheProgram() {
        QFETCH(bool, closeBox);
        Shell shell(*m_db, m_dir->path());
        if (closeBox)
            shell.window.loginDialog()->close();
        else
            shell.window.loginDialog()->findChild<QPushButton*>("BitBtn2")->click();
        QVERIFY(shell.window.isClosed()); // the close handler ran: the program ends
        QVERIFY(!shell.window.isVisible());
        settings::IniFile ini(m_dir->path() + "/dat.ini");
        QVERIFY(ini.sectionExists("Form2DBGridEh1"));
        QCOMPARE(ini.readInteger("Form2", "WindowState", -1), 2);
    }

    // The login shows while another session holds the subscriber register; the lists are read
    // once the password is accepted, the window showing meanwhile, and a failure to read them
    // then closes the window and ends the program with the server's refusal.
    void listsAreReadAfterTheLogin_data() {
        QTest::addColumn<bool>("heldThroughLogin");
        QTest::newRow("released before the password") << false;
        QTest::newRow("held through the login") << true;
    }
    void listsAreReadAfterTheLogin() {
        QFETCH(bool, heldThroughLogin);
        auto other = m_db->connect();
        other->exec("begin");
        other->exec("lock table korvel.abonenti in access exclusive mode");
        Shell shell(*m_db, m_dir->path());
        shell.ws.session().setParameter("lock_timeout", "300");
        QVERIFY(shell.window.loginDialog()->isVisible());
        QVERIFY(!shell.ws.subscribers().isOpen());
        QVERIFY(!shell.ws.cities().isOpen());
        if (!heldThroughLogin)
            other->exec("commit");
        shell.login("9086", false);
        QVERIFY(shell.window.isVisible());
        QVERIFY(!shell.window.isClosed());
        QTRY_VERIFY(shell.ws.requisites().isOpen() || shell.window.isClosed());
        QCOMPARE(shell.window.isVisible(), !heldThroughLogin);
        QCOMPARE(shell.window.isClosed(), heldThroughLogin);
        QCOMPARE(shell.window.listFailure() != nullptr, heldThroughLogin);
        if (heldThroughLogin) {
            QVERIFY(shell.window.listFailure()->isLockTimeout());
            return;
        }
        QVERIFY(shell.ws.subscribers().rowCount() > 0);
        QCOMPARE(shell.label("Label8"), QString::number(shell.ws.subscribers().rowCount()));
        QCOMPARE(shell.label("Label6"), QString::number(shell.ws.entrances().rowCount()));
    }

    // The main window shows as soon as the password is accepted: the main lists are read on a
    // connection of their own, held here at a gate while the event loop turns, and fill the
    // window, its counters too, when they come.
    void windowShowsBeforeItsLists() {
        testsupport::ConnectionGate gate(m_db->connect()->connectedSettings());
        auto session = std::make_unique<db::Session>(gate.settings());
        session->open();
        Shell shell(std::move(session), m_dir->path());
        // Opened whatever happens, before the shell goes: its lists' reading is let through.
        const struct OpenAtEnd {
            testsupport::ConnectionGate& gate;
            ~OpenAtEnd() { gate.open(); }
        } openAtEnd{gate};
        gate.close();
        shell.login("9086", false);
        QVERIFY(shell.window.isVisible());
        for (db::DataSet* list : {&shell.ws.cities(), &shell.ws.streets(), &shell.ws.entrances(),
                                  &shell.ws.subscribers(), &shell.ws.requisites()})
            QVERIFY(!list->isOpen());
        QCOMPARE(shell.grid("DBGridEh1")->model()->rowCount(), 0);
        int turns = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (turns < 20 && gate.waiting() > 0 && ++turns == 20)
                gate.open();
        });
        tick.start(0);
        QTRY_VERIFY(shell.ws.requisites().isOpen());
        QCOMPARE(turns, 20);
        QVERIFY(!shell.window.isClosed());
        QCOMPARE(columnValues(shell.ws.entrances(), "n_dom_s_literoy"), (QStringList{"3", "5"}));
        QCOMPARE(shell.label("Label6"), QStringLiteral("2"));
        QCOMPARE(shell.label("Label8"), QStringLiteral("3"));
        QCOMPARE(shell.grid("DBGridEh1")->model()->rowCount(), 3);
    }

    void entranceModesAndCounters() {
        Shell shell(*m_db, m_dir->path());
        shell.login("9086");
        db::DataSet& entrances = shell.ws.entrances();
        // Street mode: the first city, its first street (ЛЕНИНА), houses in order.
        QCOMPARE(columnValues(entrances, "n_dom_s_literoy"), (QStringList{"3", "5"}));
        QCOMPARE(shell.label("Label6"), QStringLiteral("2"));
        QCOMPARE(shell.label("Label8"), QStringLiteral("3"));
        QCOMPARE(shell.label("Label13"), QStringLiteral("1 месяц"));
        QVERIFY(!shell.find<QLineEdit>("Edit2")->text().isEmpty()); // the period text

        // City mode: every entrance of the city, across its streets.
        auto* city = shell.find<ui::DbLookupCombo>("DBLookupComboboxEh1");
        QCOMPARE(city->count(), 2);
        city->choose(0);
        QCOMPARE(shell.ws.entranceMode(), shell::EntranceMode::ByCity);
        QCOMPARE(columnValues(entrances, "n_dom_s_literoy"), (QStringList{"3", "5", "7"}));
        QCOMPARE(shell.label("Label6"), QStringLiteral("3"));

        // A street click narrows the list again; the counters follow the first entrance.
        shell.ws.streets().locate("street", "МИРА");
        shell.clickRow(shell.grid("DBGridEh4"), 1);
        QCOMPARE(shell.ws.entranceMode(), shell::EntranceMode::ByStreet);
        QCOMPARE(columnValues(entrances, "n_dom_s_literoy"), (QStringList{"7"}));
        QCOMPARE(shell.label("Label6"), QStringLiteral("1"));
        QCOMPARE(shell.label("Label8"), QStringLiteral("0"));

        // Charge date filter: entrances of every city whose last charge lies before the date.
        shell.find<QPushButton>("BitBtn5")->click();
        QCOMPARE(shell.ws.entranceMode(), shell::EntranceMode::DueBefore);
        QCOMPARE(columnValues(entrances, "n_dom_s_literoy"), (QStringList{"3"}));
        QCOMPARE(shell.label("Label8"), QStringLiteral("3"));
    }

    // With the server gone a street click keeps the entrances and subscribers shown and tells
    // the server's message once.
    void streetClickWithServerGone() {
        Shell shell(*m_db, m_dir->path());
        shell.login("9086");
        db::DataSet& entrances = shell.ws.entrances();
        QCOMPARE(columnValues(entrances, "n_dom_s_literoy"), (QStringList{"3", "5"}));
        QCOMPARE(shell.ws.subscribers().rowCount(), 3);
        const int before = shell.dialogs.takeMessages().size();
        // The database refuses new connections, as a stopped server would.
        db::ConnectionSettings elsewhere = m_db->settings();
        elsewhere.database = "postgres";
        auto admin = std::make_unique<db::Session>(elsewhere);
        admin->open();
        admin->exec(QStringLiteral("alter database \"%1\" allow_connections false").arg(m_db->name()));
        admin->exec("select pg_terminate_backend(:p, 5000)", {{"p", shell.ws.session().backendPid()}});

        shell.clickRow(shell.grid("DBGridEh4"), 1); // МИРА
        QCOMPARE(shell.dialogs.takeMessages().size(), before + 1);
        QCOMPARE(shell.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QVERIFY(!shell.dialogs.takeLastMessage().text.isEmpty());
        QCOMPARE(columnValues(entrances, "n_dom_s_literoy"), (QStringList{"3", "5"}));
        QCOMPARE(shell.ws.subscribers().rowCount(), 3);
        QCOMPARE(shell.label("Label6"), QStringLiteral("2"));
        admin->exec(QStringLiteral("alter database \"%1\" allow_connections true").arg(m_db->name()));
    }

    void searchFindsStreetAndCity() {
        Shell shell(*m_db, m_dir->path());
        shell.login("9086");
        auto* search = shell.find<QLineEdit>("Edit1");
        QSignalSpy card(&shell.window, &shell::MainWindow::subscriberCardRequested);
        typeText(search, "мира");
        QCOMPARE(search->text(), QStringLiteral("МИРА")); // capitals as typed
        shell.find<QPushButton>("Button1")->click();
        QCOMPARE(shell.ws.streets().fieldValue("street").toString(), QStringLiteral("МИРА"));
        QCOMPARE(columnValues(shell.ws.entrances(), "n_dom_s_literoy"), (QStringList{"7"}));
        QCOMPARE(card.count(), 0);

        search->setText("ТОМСК");
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(shell.ws.cities().fieldValue("city").toString(), QStringLiteral("ТОМСК"));
        QCOMPARE(shell.ws.streets().fieldValue("street").toString(), QStringLiteral("ЛЕСНАЯ"));
        QCOMPARE(shell.find<QComboBox>("DBLookupComboboxEh1")->currentText(), QStringLiteral("ТОМСК"));

        // Neither a street nor a city: the subscriber card is asked for the text.
        search->setText(QString::number(m_account));
        shell.find<QPushButton>("Button1")->click();
        QCOMPARE(card.count(), 1);
        QCOMPARE(card.first().first().toString(), QString::number(m_account));
    }

    void titleClicksSortAscendingDescendingAscending() {
        Shell shell(*m_db, m_dir->path());
        shell.login("9086");
        ui::DbGrid* subscribers = shell.grid("DBGridEh1");
        shell.clickTitle(subscribers, "fio");
        QCOMPARE(shell.ws.subscribers().sortText(), QStringLiteral("fio ASC"));
        shell.clickTitle(subscribers, "fio");
        QCOMPARE(shell.ws.subscribers().sortText(), QStringLiteral("fio DESC"));
        QCOMPARE(columnValues(shell.ws.subscribers(), "fio").first(), QStringLiteral("АБОНЕНТ 3"));
        shell.clickTitle(subscribers, "fio");
        QCOMPARE(shell.ws.subscribers().sortText(), QStringLiteral("fio ASC"));
        shell.clickTitle(subscribers, "otkl"); // not sortable
        QCOMPARE(shell.ws.subscribers().sortText(), QStringLiteral("fio ASC"));
    }

    void f5SeesPaymentOfAnotherWorkstation() {
        Shell shell(*m_db, m_dir->path());
        shell.login("9086");
        QVERIFY(shell.ws.subscribers().locate("id_abonenta", m_account));
        // Two months of 300 charged, in arrears (the default): the debt before the last month.
        QCOMPARE(shell.ws.subscribers().fieldMoney("xxx"), 300_rub);
        auto other = m_db->connect();
        other->exec("insert into korvel.oplata(id_abonenta, data_platega, summa_platega, prizn) values (:a, "
                    "current_date, 250.5, 'Офис')",
                    {{"a", m_account}});
        other->exec("update korvel.abonenti set summa = summa + 250.5 where id_abonenta = :a",
                    {{"a", m_account}});
        shell.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shell.window));
        QTest::keyClick(&shell.window, Qt::Key_F5);
        QCOMPARE(shell.ws.subscribers().fieldValue("id_abonenta").toLongLong(), m_account); // same row
        QCOMPARE(shell.ws.subscribers().fieldMoney("xxx"), 49.50_rub);
    }

    void layoutAndSizeSurviveRestart() {
        {
            Shell shell(*m_db, m_dir->path());
            shell.login("9086");
            shell.window.showNormal();
            shell.window.resize(820, 530);
            ui::DbGrid* subscribers = shell.grid("DBGridEh1");
            subscribers->setColumnVisible("n_phone", false);
            subscribers->setFieldWidth("fio", 217);
            shell.window.close();
        }
        settings::WorkstationSettings s(m_dir->path() + "/dat.ini");
        QCOMPARE(s.mainWindowState(), 0);
        Shell again(*m_db, m_dir->path());
        again.login("9086");
        QVERIFY(!again.window.isMaximized());
        QCOMPARE(again.window.size(), QSize(820, 530));
        QVERIFY(!again.grid("DBGridEh1")->isColumnVisible("n_phone"));
        QVERIFY(again.grid("DBGridEh1")->isColumnVisible("fio"));
    }

    void passwordListAddDuplicateDelete() {
        Shell shell(*m_db, m_dir->path());
        shell.login("9086");
        QVERIFY(shell.find<QAction>("N33")->isEnabled());
        shell.find<QAction>("N33")->trigger();
        shell::PasswordList* list = shell.window.passwordList();
        QVERIFY(list->isVisible());
        auto* edit = list->findChild<QLineEdit*>("Edit1");
        auto* add = list->findChild<QPushButton*>("BitBtn1");
        add->click();
        QCOMPARE(shell.dialogs.takeLastMessage().text, QStringLiteral("Введите пароль."));
        edit->setText("первый");
        add->click();
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(list->passwords().rowCount(), 1);
        shell.dialogs.clear();
        edit->setText("первый");
        add->click();
        QCOMPARE(shell.dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(shell.dialogs.takeLastMessage().text, QStringLiteral("Такая запись в базе уже имеется"));
        QCOMPARE(list->passwords().state(), db::DataSetState::Browse);
        QVERIFY(edit->text().isEmpty());
        edit->setText("слишком длинный пароль");
        add->click();
        QCOMPARE(shell.dialogs.takeMessages().size(), 2);
        list->findChild<QPushButton*>("BitBtn3")->click();
        QCOMPARE(list->passwords().rowCount(), 0);
        QCOMPARE(m_db->connect()->exec("select count(*) from korvel.parol").scalar().toLongLong(), 0);
    }

    void settingsDialogReachesTheMainWindow() {
        Shell shell(*m_db, m_dir->path());
        shell.login("9086");
        // A directory window opened once before: the windows are made when first opened.
        QVERIFY(shell.commands.run(shell::CommandId::Cities));
        QDialog* cities = shell.dialogs.modalWindows().last().data();
        QCOMPARE(cities->objectName(), QStringLiteral("TForm16"));
        cities->close();
        shell.find<QAction>("N58")->trigger();
        auto* dialog = qobject_cast<QDialog*>(shell.dialogs.modalWindows().last().data());
        QCOMPARE(dialog->objectName(), QStringLiteral("TForm42"));
        // The test's report folder has no logo, and the dialog says so as it opens.
        QVERIFY(shell.dialogs.expectMessage(QStringLiteral("Отсутствует файл логотипа")));
        dialog->findChild<QCheckBox*>("CheckBox8")->setChecked(false);  // n_phone of the subscribers
        dialog->findChild<QCheckBox*>("CheckBox21")->setChecked(false); // name of the entrances
        dialog->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1); // 3 months
        dialog->findChild<QLineEdit*>("Edit2")->setText("65280");
        dialog->findChild<QPushButton*>("BitBtn1")->click(); // "Применить"
        QCOMPARE(shell.window.palette().color(QPalette::Window), QColor(0, 255, 0));
        // Every window of the workstation takes it at once: the settings dialog itself, the
        // password list and a directory window among them.
        for (QWidget* w : {static_cast<QWidget*>(dialog), static_cast<QWidget*>(shell.window.passwordList()),
                           shell.window.findChild<QWidget*>("TForm16")})
            QCOMPARE(w->palette().color(QPalette::Window), QColor(0, 255, 0));
        dialog->close();
        // A window made after takes it as it is made.
        QVERIFY(shell.commands.run(shell::CommandId::Streets));
        QDialog* streets = shell.dialogs.modalWindows().last().data();
        QCOMPARE(streets->objectName(), QStringLiteral("TForm6"));
        QCOMPARE(streets->palette().color(QPalette::Window), QColor(0, 255, 0));
        streets->close();
        QVERIFY(!shell.grid("DBGridEh1")->isColumnVisible("n_phone"));
        QVERIFY(shell.grid("DBGridEh1")->isColumnVisible("fio")); // a fresh workstation hides nothing else
        QVERIFY(!shell.grid("DBGridEh2")->isColumnVisible("name"));
        QVERIFY(!shell.grid("DBGridEh2")->isColumnVisible("parol")); // the door codes stay hidden
        QCOMPARE(shell.label("Label13"), QStringLiteral("3 месяца"));
        QVERIFY(shell.ws.subscribers().locate("id_abonenta", m_account));
        QCOMPARE(shell.ws.subscribers().fieldMoney("some_value"), 900_rub);
    }

    void commandsWithoutWindowsAreDisabled() {
        Shell shell(*m_db, m_dir->path());
        // A command is enabled exactly when a window or an action stands behind it (the
        // administrator's items wait for administrator mode).
        for (shell::CommandId id : shell::allCommandIds())
            QVERIFY2(id == shell::CommandId::Passwords || id == shell::CommandId::Requisites ||
                         shell.commands.action(id)->isEnabled() == shell.commands.has(id),
                     qPrintable(shell::commandName(id)));
        QVERIFY(shell.find<QAction>("N29")->isEnabled()); // the calendar
        QVERIFY(shell.find<QWidget>("BitBtn16")->isEnabled());
        QVERIFY(shell.find<QAction>("N32")->isEnabled()); // the disconnected apartments have theirs
        QVERIFY(shell.find<QAction>("N27")->isEnabled()); // the windows that exist open
        QVERIFY(shell.find<QAction>("N78")->isEnabled());
        QVERIFY(shell.find<QWidget>("BitBtn6")->isEnabled());
        QVERIFY(shell.find<QAction>("N22")->isEnabled());
        QVERIFY(shell.find<QWidget>("BitBtn12")->isEnabled());
        QVERIFY(shell.find<QWidget>("BitBtn15")->isEnabled());
        QVERIFY(shell.find<QAction>("N10")->isEnabled());
        QVERIFY(shell.find<QWidget>("BitBtn2")->isEnabled());
        QCOMPARE(shown(shell.find<QAction>("N16")), QStringLiteral("Редактировать выбранного абонента "));
        QCOMPARE(shell.find<QWidget>("BitBtn7")->toolTip(), QStringLiteral("Редактирование подъезда."));
    }

    // The window and the registry agree both ways: every place of the map shows its command's one
    // action (the tool button follows it), every action in the window's menus is the action of a
    // command placed there, and exactly the registered commands can be run.
    void commandMapAndRegistryAgree() {
        Shell shell(*m_db, m_dir->path());
        QHash<QString, QMenu*> menus;
        for (QAction* top : shell.window.menuBar()->actions())
            menus.insert(shell::CommandMap::withoutAccessKey(top->text()), top->menu());
        for (const char* popup : {"PopupMenu1", "PopupMenu2"})
            menus.insert(QString::fromLatin1(popup), shell.find<QMenu>(popup));
        QCOMPARE(menus.size(), shell::CommandMap::mainMenus().size() + 2);

        QSet<QAction*> placed;
        for (const shell::CommandPlacement& p : shell::CommandMap::all()) {
            QAction* action = shell.commands.action(p.id);
            if (p.menu == shell::CommandMap::kToolPanel) {
                auto* button = shell.find<QToolButton>(qPrintable(p.objectName));
                QVERIFY2(button, qPrintable(p.objectName));
                QCOMPARE(button->toolTip(), p.caption);
                QCOMPARE(button->isEnabled(), action->isEnabled());
                continue;
            }
            QVERIFY2(menus.value(p.menu) && menus.value(p.menu)->actions().contains(action),
                     qPrintable(p.objectName));
            placed.insert(action);
        }
        for (QMenu* menu : std::as_const(menus))
            for (QAction* a : menu->actions())
                QVERIFY2(placed.contains(a), qPrintable(a->text()));

        // (A hidden action, such as the administrator's before administrator mode, reads disabled.)
        for (shell::CommandId id : shell::allCommandIds())
            if (shell.commands.action(id)->isVisible())
                QCOMPARE(shell.commands.action(id)->isEnabled(), shell.commands.has(id));
        for (shell::CommandId id :
             {shell::CommandId::Exit, shell::CommandId::Refresh, shell::CommandId::Passwords,
              shell::CommandId::Settings, shell::CommandId::Cities, shell::CommandId::NewEntrance})
            QVERIFY2(shell.commands.has(id), qPrintable(shell::commandName(id)));
    }

    // One action behind the menu item, its context-menu twin and its tool button: the context
    // menu shows its own caption while open; the button runs the same action.
    void sharedActionAcrossPlaces() {
        Shell shell(*m_db, m_dir->path());
        shell.login("9086");
        QAction* edit = shell.commands.action(shell::CommandId::EditEntrance);
        QCOMPARE(edit->objectName(), QStringLiteral("N17"));
        auto* popup = shell.find<QMenu>("PopupMenu2");
        QVERIFY(popup->actions().contains(edit));
        popup->popup(QPoint(10, 10));
        QCOMPARE(shown(edit), QStringLiteral("Редактировать подъезд")); // N47 reads the same
        QCOMPARE(shown(shell.commands.action(shell::CommandId::NewEntrance)),
                 QStringLiteral("Добавить подъезд"));
        popup->hide();
        QCOMPARE(shown(shell.commands.action(shell::CommandId::NewEntrance)),
                 QStringLiteral("Добавить новый подъезд"));

        QSignalSpy triggered(edit, &QAction::triggered);
        QTest::mouseClick(shell.find<QToolButton>("BitBtn7"), Qt::LeftButton);
        QCOMPARE(triggered.size(), 1);
        shell.dialogs.modalWindows().last()->close();
    }

    // The subscriber list's own context menu ends with "Экспорт в Excel", which writes the list
    // as the window shows it.
    void subscriberMenuExportsTheList() {
        Shell shell(*m_db, m_dir->path());
        shell.login("9086");
        QVERIFY(QTest::qWaitForWindowExposed(&shell.window));
        ui::DbGrid* subscribers = shell.grid("DBGridEh1");
        QCOMPARE(subscribers->model()->rowCount(), 3);
        const QRect cell =
            subscribers->visualRect(subscribers->model()->index(0, subscribers->columnOfField("fio")));
        QTest::mouseClick(shell.window.windowHandle(), Qt::RightButton, {},
                          subscribers->viewport()->mapTo(&shell.window, cell.center()));
        auto* popup = shell.find<QMenu>("PopupMenu1");
        QTRY_VERIFY(popup->isVisible());
        QAction* exportItem = popup->actions().last();
        QCOMPARE(ui::withoutAccessKey(exportItem->text()), QStringLiteral("Экспорт в Excel"));
        QVERIFY(popup->actions().contains(shell.commands.action(shell::CommandId::DebtHistory)));

        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("абоненты.csv"));
        shell.dialogs.answerFile(path);
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(exportItem).center());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines =
            QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QStringList titles;
        for (const ui::GridColumn& c : subscribers->visibleColumns())
            titles << c.title;
        QCOMPARE(lines.value(0), titles.join(QLatin1Char(';')));
        for (int apt : {1, 2, 3})
            QCOMPARE(lines.filter(QStringLiteral("АБОНЕНТ %1").arg(apt)).size(), 1);
        QVERIFY(shell.dialogs.messages().isEmpty());
    }

    // F5 and Ctrl+F are in no menu of the menu bar: both lists' context menus show them with their
    // keys, and the items act as the keys do.
    void listMenusShowTheWindowKeys_data() {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("popup");
        QTest::newRow("subscribers") << "DBGridEh1"
                                     << "PopupMenu1";
        QTest::newRow("entrances") << "DBGridEh2"
                                   << "PopupMenu2";
    }
    void listMenusShowTheWindowKeys() {
        QFETCH(QString, grid);
        QFETCH(QString, popup);
        Shell shell(*m_db, m_dir->path());
        shell.login("9086");
        QVERIFY(QTest::qWaitForWindowExposed(&shell.window));
        ui::DbGrid* list = shell.grid(qPrintable(grid));
        QVERIFY(list->model()->rowCount() > 0);
        auto* search = shell.find<QLineEdit>("Edit1");
        search->setText(QStringLiteral("ЛЕНИНА"));
        const QRect cell = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(shell.window.windowHandle(), Qt::RightButton, {},
                          list->viewport()->mapTo(&shell.window, cell.center()));
        auto* menu = shell.find<QMenu>(qPrintable(popup));
        QTRY_VERIFY(menu->isVisible());
        QHash<QString, QAction*> byKey;
        for (QAction* a : menu->actions())
            if (!a->shortcut().isEmpty())
                byKey.insert(a->shortcut().toString(), a);
        QVERIFY(byKey.contains("F5") && byKey.contains("Ctrl+F"));
        QCOMPARE(ui::withoutAccessKey(byKey["F5"]->text()), QStringLiteral("Обновить таблицы"));
        QCOMPARE(ui::withoutAccessKey(byKey["Ctrl+F"]->text()), QStringLiteral("Найти"));
        QCOMPARE(ui::withoutAccessKey(menu->actions().last()->text()), QStringLiteral("Экспорт в Excel"));

        QSignalSpy refreshed(shell.commands.action(shell::CommandId::Refresh), &QAction::triggered);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(byKey["Ctrl+F"]).center());
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(search->hasFocus());
        QCOMPARE(search->selectedText(), QStringLiteral("ЛЕНИНА"));
        // The keys themselves, after the menu has been up.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F5);
        QCOMPARE(refreshed.size(), 1);
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(search->hasFocus());
    }

    void exitClosesTheWindow() {
        Shell shell(*m_db, m_dir->path());
        shell.login("9086");
        shell.find<QAction>("N10")->trigger();
        QVERIFY(shell.window.isClosed());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
