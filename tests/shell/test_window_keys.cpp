// Every window of the workstation under Return and Escape: each press runs one action or none,
// never two; and each family of windows through the real modal path.
#include "korvel/window_installers.h"
#include "platform/db/dataset.h"
#include "platform/ui/base_window.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/scripted_dialogs.h"
#include "shell/base/command_registry.h"
#include "shell/base/window_on_demand.h"
#include "shell/core/workstation.h"
#include "shell/windows/login_dialog.h"
#include "shell/windows/main_window.h"
#include "subscribers/windows/charge_date_dialog.h"
#include "tests/support/test_database.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using shell::CommandId;
using testsupport::Fixture;
using namespace testsupport::literals;

namespace {

// One running workstation on the given dialogs; start() shows the login.
struct Shell {
    Shell(const testsupport::TestDatabase& db, const QString& dir, ui::Dialogs& d)
        : ws(db.connect(), dir + "/dat.ini", dir), dialogs(d), window(ws, dialogs, commands) {
        korvel::installWindows(window.context());
        ws.openLists();
    }
    shell::Workstation ws;
    ui::Dialogs& dialogs;
    shell::CommandRegistry commands;
    shell::MainWindow window;

    QLineEdit* loginEdit() { return window.loginDialog()->findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    // The master code, typed and confirmed with Enter.
    void logIn() {
        QLineEdit* e = loginEdit();
        e->setFocus();
        QTest::keyClicks(e, QStringLiteral("9086"));
        QTest::keyClick(e, Qt::Key_Return);
    }
};

// What a key press did in a window: the clicks of each of its push buttons, the messages shown,
// the windows closed.
struct Counts {
    QMap<QString, int> clicks;
    int total() const {
        int n = 0;
        for (int c : clicks)
            n += c;
        return n;
    }
};

// The widgets a key is pressed in: line edits (a spin box or combo box for the edit inside it),
// date edits and push buttons, on every page of the window; which of them the operator can
// reach is decided at each press (see reachable).
QList<QWidget*> keyTargets(QDialog* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window)
            continue;
        const bool lineEdit = qobject_cast<QLineEdit*>(w) &&
                              !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) &&
                              !qobject_cast<QComboBox*>(w->parentWidget());
        if (lineEdit || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPushButton*>(w))
            out << w;
    }
    return out;
}

// Brings the page holding the widget to the front; true when the widget can then be reached.
bool reachable(QWidget* target, QDialog* window) {
    for (QWidget* p = target; p && p != window; p = p->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget())) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(p);
            else
                stack->setCurrentWidget(p);
        }
    return target->isVisibleTo(window) && target->isEnabled();
}

QString describe(QWidget* w) {
    const auto* b = qobject_cast<QPushButton*>(w);
    return w->objectName() + QLatin1Char(' ') + (b ? b->text() : QString());
}

using Opener = std::function<QDialog*(Shell&, ui::ScriptedDialogs&)>;

QDialog* runCommand(Shell& s, ui::ScriptedDialogs& d, CommandId id) {
    s.logIn();
    const int before = d.modalWindows().size();
    if (!s.commands.run(id) || d.modalWindows().size() == before)
        return nullptr;
    return d.modalWindows().last().data();
}

QMap<QString, Opener> openers() {
    QMap<QString, Opener> o;
    o.insert(QStringLiteral("login"), [](Shell& s, ui::ScriptedDialogs&) -> QDialog* {
        s.window.start();
        return s.window.loginDialog();
    });
    const QList<QPair<QString, CommandId>> commands = {
        {QStringLiteral("password list"), CommandId::Passwords},
        {QStringLiteral("settings"), CommandId::Settings},
        {QStringLiteral("cities"), CommandId::Cities},
        {QStringLiteral("streets"), CommandId::Streets},
        {QStringLiteral("tariffs"), CommandId::Tariffs},
        {QStringLiteral("benefits"), CommandId::Benefits},
        {QStringLiteral("firms"), CommandId::Firms},
        {QStringLiteral("equipment types"), CommandId::EquipmentTypes},
        {QStringLiteral("new entrance"), CommandId::NewEntrance},
        {QStringLiteral("entrance editor"), CommandId::EditEntrance},
        {QStringLiteral("entrance deletion"), CommandId::DeleteEntrance},
        {QStringLiteral("notice printing"), CommandId::PrintEntrance},
        {QStringLiteral("months of notices"), CommandId::PrintMonths},
        {QStringLiteral("debtors"), CommandId::Debtors},
        {QStringLiteral("debt status"), CommandId::DebtHistory},
        {QStringLiteral("disconnected apartments"), CommandId::Disconnected},
        {QStringLiteral("subscriber list"), CommandId::SubscriberList},
        {QStringLiteral("tariff change"), CommandId::TariffChange},
    };
    for (const auto& [name, id] : commands)
        o.insert(name, [id](Shell& s, ui::ScriptedDialogs& d) {
            s.window.start();
            return runCommand(s, d, id);
        });
    o.insert(QStringLiteral("charge date"), [](Shell& s, ui::ScriptedDialogs& d) -> QDialog* {
        s.window.start();
        s.logIn();
        QDialog* w = shell::WindowsOnDemand::of(s.commands).window<subscribers::ChargeDateDialog>();
        d.showModal(w);
        return w;
    });
    return o;
}

} // namespace

class TestWindowKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // A database of its own for each case: the presses add, change and delete rows.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<testsupport::TestDatabase>();
        auto s = m_db->connect();
        Fixture f(*s);
        const int city = f.city("ОМСК");
        const int street = f.street(city, "ЛЕНИНА");
        f.entrance(street, 5, 1);
        f.tariff(300_rub);
        f.benefit(0);
        f.firm("ФИРМА");
    }
    void cleanup() { m_db.reset(); }

    // Return in every field and on every button of every window, and Escape in each: Return on
    // a button clicks that button once; Return elsewhere clicks the window's default once (or
    // nothing, where it names none); Escape closes the window once, clicks nothing and opens no
    // dialog; no press shows more than one message.
    void everyWindowEveryKey_data() {
        QTest::addColumn<QString>("window");
        for (const QString& name : openers().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyWindowEveryKey() {
        QFETCH(QString, window);
        ui::ScriptedDialogs dialogs;
        Shell s(*m_db, m_dir->path(), dialogs);
        const Opener open = openers().value(window);
        QDialog* w = open(s, dialogs);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        // What a window says as it opens: the tariff change warns (a backup first), the settings
        // miss the test's logo; no other window says anything then. Taken when it is the first
        // message not taken yet.
        const QString opening =
            window == QLatin1String("tariff change") ? QStringLiteral("Перед изменением тарифа")
            : window == QLatin1String("settings") ? QStringLiteral("Отсутствует файл логотипа")
                                                  : QString();
        const auto takeOpening = [&dialogs, &opening] {
            const QStringList left = dialogs.unasserted();
            if (!opening.isEmpty() && !left.isEmpty() && left.first().contains(opening))
                return !dialogs.takeMessage().text.isEmpty();
            return false;
        };
        QCOMPARE(takeOpening(), !opening.isEmpty());
        QVERIFY2(dialogs.unasserted().isEmpty(), qPrintable(dialogs.unasserted().join("; ")));
        auto* base = qobject_cast<ui::BaseWindow*>(w);
        QVERIFY(base);
        const QList<QWidget*> targets = keyTargets(w);
        QVERIFY(!targets.isEmpty());

        Counts counts;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            connect(b, &QPushButton::clicked, this, [&counts, b] { ++counts.clicks[describe(b)]; });
        int finished = 0;
        connect(w, &QDialog::finished, this, [&finished] { ++finished; });

        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
            for (QWidget* target : targets) {
                if (!w->isVisible()) {
                    dialogs.showModal(w);
                    takeOpening();
                }
                if (!reachable(target, w))
                    continue; // hidden by design or by an earlier press (a change, a form)
                counts.clicks.clear();
                finished = 0;
                const int messages = dialogs.messages().size();
                const int asked = dialogs.unexpected().size();
                const int modals = dialogs.modalWindows().size();
                QPushButton* expected = qobject_cast<QPushButton*>(target);
                if (!expected)
                    expected = base->defaultButton();
                if (expected && (!expected->isVisibleTo(w) || !expected->isEnabled()))
                    expected = nullptr;
                const QString what = describe(target) + (key == Qt::Key_Return ? " Return" : " Escape");

                target->setFocus();
                QTest::keyClick(target, Qt::Key(key));

                // The press's message (at most one) is taken here; the questions, file and colour
                // dialogs a Return opened are cancelled on purpose and acknowledged with it.
                QVERIFY2(dialogs.takeMessages().size() - messages <= 1, qPrintable(what));
                const QStringList opened = dialogs.takeUnexpected().mid(asked);
                if (key == Qt::Key_Escape) {
                    QVERIFY2(opened.isEmpty(), qPrintable(what + ": " + opened.join("; ")));
                    QVERIFY2(counts.total() == 0, qPrintable(what));
                    QVERIFY2(finished == 1 && !w->isVisible(), qPrintable(what));
                } else {
                    QVERIFY2(counts.total() == (expected ? 1 : 0), qPrintable(what));
                    if (expected)
                        QVERIFY2(counts.clicks.value(describe(expected)) == 1, qPrintable(what));
                    QVERIFY2(finished <= 1, qPrintable(what));
                }
                // Windows the press opened (a directory from the entrance editor) are closed again.
                for (int i = modals; i < dialogs.modalWindows().size(); ++i)
                    if (QDialog* other = dialogs.modalWindows()[i]; other && other != w)
                        other->reject();
            }
        }
        QVERIFY2(dialogs.unasserted().isEmpty(), qPrintable(dialogs.unasserted().join("; ")));
    }

    // The main window: Enter in the search runs one search, on a focused button one click;
    // Escape does nothing; F5 re-reads the subscribers once; the login reveals it with one
    // activation step.
    void mainWindowKeys() {
        ui::ScriptedDialogs dialogs;
        Shell s(*m_db, m_dir->path(), dialogs);
        s.window.start();
        QSignalSpy period(&s.ws, &shell::Workstation::periodTextChanged);
        s.logIn();
        QVERIFY(s.window.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&s.window)); // the activation it gets once shown
        QCOMPARE(period.count(), 1);

        QSignalSpy card(&s.window, &shell::MainWindow::subscriberCardRequested);
        auto* search = s.window.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("NO SUCH"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(card.count(), 1);
        // The card that answered the search is closed with Escape, as the operator does.
        QWidget* cardWindow = QApplication::activeModalWidget();
        QVERIFY(cardWindow);
        QTest::keyClick(cardWindow, Qt::Key_Escape);
        QVERIFY(!cardWindow->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(s.window.isVisible());

        for (const char* name : {"Button1", "BitBtn5"}) {
            auto* b = s.window.findChild<QPushButton*>(QString::fromLatin1(name));
            QSignalSpy clicked(b, &QPushButton::clicked);
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Return);
            QCOMPARE(clicked.count(), 1);
            // "Найти" opens the card again for the text that is still typed.
            if (QWidget* again = QApplication::activeModalWidget())
                QTest::keyClick(again, Qt::Key_Escape);
        }

        QSignalSpy reread(&s.ws.subscribers(), &db::DataSet::rowsReset);
        period.clear();
        QTest::keyClick(&s.window, Qt::Key_F5);
        QCOMPARE(reread.count(), 1);
        QCOMPARE(period.count(), 1);
    }

    // The login centred on the screen, with a close box and no minimise or maximise box.
    void loginPlacedAndFramed() {
        ui::ScriptedDialogs dialogs;
        Shell s(*m_db, m_dir->path(), dialogs);
        s.window.move(0, 0);
        s.window.start();
        QDialog* login = s.window.loginDialog();
        const Qt::WindowFlags flags = login->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        const QPoint centre = login->screen()->availableGeometry().center();
        QVERIFY2((login->geometry().center() - centre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2")
                                .arg(login->geometry().center().x())
                                .arg(login->geometry().center().y())));
    }

    // The real modal path of the shell's windows: a wrong password and Enter show one message
    // box, not two; the master code and Enter end the login's exec().
    void loginThroughExec() {
        ui::QtDialogs dialogs;
        Shell s(*m_db, m_dir->path(), dialogs);
        int boxes = 0;
        int step = 0;
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ++boxes;
                QTest::keyClick(box, Qt::Key_Return);
            } else if (modal == s.window.loginDialog() && step < 2) {
                // Typed from a timer of its own: the message box it may bring up runs its own
                // loop, in which this driver must go on firing.
                const QString text = step == 0 ? QStringLiteral("1") : QStringLiteral("9086");
                ++step;
                QTimer::singleShot(0, this, [&s, text] {
                    s.loginEdit()->setFocus();
                    QTest::keyClicks(s.loginEdit(), text);
                    QTest::keyClick(s.loginEdit(), Qt::Key_Return);
                });
            }
        });
        driver.start(30);
        s.window.start(); // blocks in the login's exec() until the master code is taken
        driver.stop();
        QCOMPARE(boxes, 1);
        QVERIFY(s.window.administratorMode().isOn());
        QVERIFY(s.window.isVisible());
    }

    // The real modal path of the other families: a directory window takes a name with Enter
    // and closes with Escape; the settings dialog runs nothing on Enter in a field; the entrance
    // deletion answers "Нет" to Enter.
    void familiesThroughExec_data() {
        QTest::addColumn<int>("family");
        QTest::newRow("directory window") << 0;
        QTest::newRow("settings dialog") << 1;
        QTest::newRow("entrance deletion") << 2;
    }
    void familiesThroughExec() {
        QFETCH(int, family);
        ui::QtDialogs dialogs;
        Shell s(*m_db, m_dir->path(), dialogs);
        s.window.administratorMode().enter();
        s.window.show();
        auto session = m_db->connect();
        const auto count = [&](const char* sql) {
            return session->exec(QString::fromUtf8(sql)).scalar().toLongLong();
        };
        const qint64 cities = count("select count(*) from korvel.gorod");
        const qint64 entrances = count("select count(*) from korvel.podezd");
        QSignalSpy applied(&s.ws, &shell::Workstation::settingsApplied);
        const CommandId id = family == 0   ? CommandId::Cities
                             : family == 1 ? CommandId::Settings
                                           : CommandId::DeleteEntrance;
        const char* field = family == 0 ? "Edit1" : family == 1 ? "Edit2" : nullptr;
        QStringList seen;
        std::function<void()> drive = [&] {
            // A message box the window shows as it opens (the settings dialog's missing logo) is
            // answered first.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QTimer::singleShot(0, this, drive);
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(w);
            seen << w->objectName();
            QWidget* target = w->focusWidget() ? w->focusWidget() : w;
            if (field) {
                auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(field));
                e->setFocus();
                QTest::keyClicks(e, family == 0 ? QStringLiteral("TVER") : QStringLiteral("65280"));
                target = e;
            }
            QTest::keyClick(target, Qt::Key_Return);
            // Whatever Enter did, nothing modal but the window itself is up now.
            seen << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName()
                                                       : QString());
            if (QApplication::activeModalWidget() == w)
                QTest::keyClick(target, Qt::Key_Escape);
        };
        QTimer::singleShot(0, this, drive);
        QVERIFY(s.commands.run(id));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1], family == 2 ? QString() : seen[0]);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(count("select count(*) from korvel.gorod"), cities + (family == 0 ? 1 : 0));
        QCOMPARE(count("select count(*) from korvel.podezd"), entrances);
        if (family == 1)
            QCOMPARE(applied.count(), 1);
    }
};

QTEST_MAIN(TestWindowKeys)
#include "test_window_keys.moc"
