// The workstation's windows are made when first opened: the start-up up to the login and the
// login itself make none, and the first press of a window's key (or its menu item's access keys)
// opens it at once, at the size stored in dat.ini.
#include "korvel/window_installers.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/base/command_map.h"
#include "shell/base/window_on_demand.h"
#include "shell/core/workstation.h"
#include "shell/windows/login_dialog.h"
#include "shell/windows/main_window.h"
#include "tests/support/test_database.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

using shell::CommandId;
using shell::CommandMap;
using testsupport::Fixture;

namespace {

// One workstation started as main() starts it; logIn() types the master code.
struct Shell {
    Shell(const testsupport::TestDatabase& db, const QString& dir)
        : ws(db.connect(), dir + "/dat.ini", dir), window(ws, dialogs, commands) {
        korvel::installWindows(window.context());
        window.start(); // the main lists are read after the login, as in main()
    }
    void logIn() {
        QLineEdit* code = window.loginDialog()->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        code->setFocus();
        QTest::keyClicks(code, QStringLiteral("9086"));
        QTest::keyClick(code, Qt::Key_Return);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QStringList made() { return shell::WindowsOnDemand::of(commands).made(); }

    shell::Workstation ws;
    ui::ScriptedDialogs dialogs;
    shell::CommandRegistry commands;
    shell::MainWindow window;
};

QChar accessKey(const QString& text) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    return mnemonic.isEmpty() ? QChar() : QChar(char16_t(mnemonic[0].key()));
}

void pressLetter(QWidget* target, QChar upper, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::sendKeyEvent(QTest::Click, target, Qt::Key(upper.unicode()), QString(upper.toLower()), modifiers);
}

// A size no window has by default, different for each form.
QSize storedSize(int form) {
    return QSize(1000 + form, 640 + form);
}

} // namespace

class TestWindowsOnDemand : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_db = std::make_unique<testsupport::TestDatabase>();
        auto s = m_db->connect();
        Fixture f(*s);
        f.subscriber(Fixture::subscriberIn(f.place()));
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // Up to the login window, and through the login, no window of a subsystem is made: the
    // main window's only modal child is the login.
    void startMakesNoWindow() {
        Shell s(*m_db, m_dir->path());
        const QList<shell::WindowsOnDemand::Entry>& entries =
            shell::WindowsOnDemand::of(s.commands).entries();
        QVERIFY2(entries.size() >= 30, qPrintable(QString::number(entries.size())));
        QCOMPARE(s.made(), QStringList());
        const auto dialogsOfMain = [&] {
            QStringList names;
            for (QDialog* d : s.window.findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
                names << d->objectName();
            return names;
        };
        const QStringList atLogin = dialogsOfMain();
        QCOMPARE(atLogin, QStringList{s.window.loginDialog()->objectName()});
        QVERIFY(s.window.loginDialog()->isVisible());
        s.logIn();
        QCOMPARE(s.made(), QStringList());
        QCOMPARE(dialogsOfMain(), atLogin);
        // The first opening makes the window, later ones show the same one.
        QVERIFY(s.commands.run(CommandId::Debtors));
        QCOMPARE(s.made(), QStringList{QStringLiteral("debts::DebtorsWindow")});
        QDialog* debtors = s.dialogs.modalWindows().last();
        debtors->close();
        QVERIFY(s.commands.run(CommandId::Debtors));
        QCOMPARE(s.dialogs.modalWindows().last().data(), debtors);
        QCOMPARE(s.made().size(), 1);
        debtors->close();
    }

    // The first press opens the window, made then, at its stored size: the keys of the main
    // window's commands, else Alt and the menu's letter, then the item's letter.
    void firstPressOpensStoredSize_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("window"); // its class
        QTest::addColumn<int>("form");       // section "Form<n>" of its kept size; 0: none
        QTest::newRow("F7") << int(CommandId::ManualPayment) << "payments::PaymentEntryWindow" << 0;
        QTest::newRow("F8") << int(CommandId::ScannerPayment) << "bank::ScannerWindow" << 0;
        QTest::newRow("Ctrl+N") << int(CommandId::NewSubscriber) << "subscribers::SubscriberWindow" << 0;
        QTest::newRow("F2") << int(CommandId::EditSubscriber) << "subscribers::SubscriberWindow" << 0;
        QTest::newRow("Ctrl+P") << int(CommandId::PrintEntrance) << "notices::NoticeWindow" << 0;
        QTest::newRow("debtors") << int(CommandId::Debtors) << "debts::DebtorsWindow" << 21;
        QTest::newRow("payments journal")
            << int(CommandId::PaymentsJournal) << "payments::PaymentsJournalWindow" << 18;
        QTest::newRow("request journal")
            << int(CommandId::RequestJournal) << "requests::RequestJournalWindow" << 40;
        QTest::newRow("subscriber list")
            << int(CommandId::SubscriberList) << "lists::SubscriberListWindow" << 33;
        QTest::newRow("disconnected") << int(CommandId::Disconnected) << "lists::DisconnectedWindow" << 14;
    }
    void firstPressOpensStoredSize() {
        QFETCH(int, command);
        QFETCH(QString, window);
        QFETCH(int, form);
        if (form > 0)
            settings::WorkstationSettings(m_dir->path() + "/dat.ini").setWindowSize(form, storedSize(form));
        Shell s(*m_db, m_dir->path());
        s.logIn();
        QVERIFY(!s.made().contains(window));
        auto* grid = s.window.findChild<QWidget*>(QStringLiteral("DBGridEh1"));
        grid->setFocus();
        const CommandId id = CommandId(command);
        const QKeySequence keys = CommandMap::shortcut(id);
        if (!keys.isEmpty()) {
            QTest::keyClick(grid, keys[0].key(), keys[0].keyboardModifiers());
        } else {
            const shell::CommandPlacement& place = CommandMap::primary(id);
            QMenu* menu = nullptr;
            for (QAction* top : s.window.menuBar()->actions())
                if (CommandMap::withoutAccessKey(top->text()) == place.menu)
                    menu = top->menu();
            QVERIFY(menu);
            pressLetter(grid, accessKey(CommandMap::menuTitle(place.menu)), Qt::AltModifier);
            QTRY_VERIFY(menu->isVisible());
            pressLetter(menu, accessKey(s.commands.action(id)->text()));
        }
        QVERIFY(!s.dialogs.modalWindows().isEmpty());
        QDialog* opened = s.dialogs.modalWindows().last();
        QVERIFY(opened && opened->isVisible());
        QCOMPARE(QString::fromLatin1(opened->metaObject()->className()), window);
        QVERIFY2(s.made().contains(window), qPrintable(s.made().join(' ')));
        if (form > 0)
            QCOMPARE(opened->size(), storedSize(form));
        opened->close();
    }
};

QTEST_MAIN(TestWindowsOnDemand)
#include "test_windows_on_demand.moc"
