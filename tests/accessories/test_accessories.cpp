// Help, about box, calendar and calculator: the commands as the operator runs them.
#include "accessories/core/desktop_calculator.h"
#include "accessories/windows/about_window.h"
#include "accessories/windows/calendar_window.h"
#include "accessories/windows/install_accessories.h"
#include "billing/clock.h"
#include "platform/ui/qt_dialogs.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <QtTest>

namespace {

// Receives the URLs the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// An executable shell script that notes its start in a file.
void writeProgram(const QString& path, const QString& marker) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho started > '" + QFile::encodeName(marker) + "'\n");
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class TestAccessories : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::WindowHarness> m_h;
    accessories::AccessoryWindows m_windows;
    QByteArray m_path;

private slots:
    void initTestCase() {
        m_h = std::make_unique<testsupport::WindowHarness>();
        m_windows = accessories::installAccessories(*m_h->context);
        m_path = qgetenv("PATH");
    }
    void cleanupTestCase() { m_h.reset(); }
    void cleanup() {
        qputenv("PATH", m_path);
        m_h->dialogs.verifyAllSeen();
        m_h->dialogs.clear();
    }

    // F1 in a window opens the manual at the page that tells of it, wherever the focus is in the
    // window; in the main window F1 is the "Справка" command's.
    void f1OpensThePageOfTheWindow_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("page");
        QTest::newRow("payment entry") << "TForm17"
                                       << "payments.html";
        QTest::newRow("import") << "TForm24"
                                << "bank.html";
        QTest::newRow("request journal") << "TForm40"
                                         << "requests.html";
        QTest::newRow("notices' preview") << "NoticePreview"
                                          << "notices.html";
        QTest::newRow("a window the manual does not tell of") << "SomeDialog"
                                                              << "index.html";
        QTest::newRow("the main window") << ""
                                         << "";
    }
    void f1OpensThePageOfTheWindow() {
        QFETCH(QString, window);
        QFETCH(QString, page);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        QDialog dialog(m_h->mainWindow.get());
        dialog.setObjectName(window);
        auto* edit = new QLineEdit(&dialog);
        QWidget* target = edit;
        if (window.isEmpty()) {
            target = m_h->mainWindow.get();
        } else {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            edit->setFocus();
        }
        if (window.isEmpty()) {
            m_h->mainWindow->show();
            m_h->mainWindow->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_h->mainWindow.get()));
        }
        QTest::keyClick(target, Qt::Key_F1);
        if (page.isEmpty()) {
            QVERIFY(catcher.urls.isEmpty());
            m_h->mainWindow->hide();
            return;
        }
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls[0].toLocalFile(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/help/") + page);
    }

    // The manual laid beside the executable opens in the desktop's browser as a file URL.
    void helpOpensTheShippedManual() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        QVERIFY(m_h->commands.run(shell::CommandId::Help));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls.size(), 1);
        const QString page = catcher.urls[0].toLocalFile();
        QCOMPARE(page, QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html"));
        QFile index(page);
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(index.readAll());
        QVERIFY(html.contains(QStringLiteral("lang=\"ru\"")));
        QVERIFY(m_h->dialogs.messages().isEmpty());
    }

    // Every page the manual links to, and every picture it shows, is shipped with it.
    void manualLinksResolve() {
        const QDir help(QCoreApplication::applicationDirPath() + QStringLiteral("/help"));
        const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY(pages.size() > 4);
        static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#:]+)[\"#]"));
        for (const QString& page : pages) {
            QFile f(help.filePath(page));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(f.readAll());
            for (auto m = link.globalMatch(html); m.hasNext();) {
                const QString target = m.next().captured(1);
                QVERIFY2(QFileInfo::exists(help.filePath(target)),
                         qPrintable(page + QLatin1String(" -> ") + target));
            }
        }
    }

    void helpFailuresAreSaid_data() {
        QTest::addColumn<bool>("manualThere");
        QTest::addColumn<QString>("says");
        QTest::newRow("no manual") << false << QStringLiteral("Не найдено руководство пользователя:\n");
        QTest::newRow("nothing opens it")
            << true << QStringLiteral("Не удалось открыть руководство пользователя");
    }
    void helpFailuresAreSaid() {
        QFETCH(bool, manualThere);
        QFETCH(QString, says);
        QTemporaryDir app;
        if (manualThere) {
            QVERIFY(QDir(app.path()).mkdir(QStringLiteral("help")));
            QFile f(app.filePath(QStringLiteral("help/index.html")));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The offscreen desktop has no browser and no handler is set: nothing opens the page.
        QVERIFY(!accessories::openManual(m_h->dialogs, app.path()));
        QCOMPARE(m_h->dialogs.messages().size(), 1);
        QCOMPARE(m_h->dialogs.lastMessage().caption, QStringLiteral("Ошибка"));
        QVERIFY2(m_h->dialogs.lastMessage().text.startsWith(says),
                 qPrintable(m_h->dialogs.lastMessage().text));
        QVERIFY(m_h->dialogs.lastMessage().text.contains(app.path()));
    }

    // The about box through the real modal loop: its texts, closed by Escape.
    void aboutBoxThroughModalLoop() {
        ui::QtDialogs real;
        shell::ShellContext context{*m_h->workstation, real, m_h->commands, m_h->mainWindow.get()};
        accessories::AboutWindow about(context);
        QString seen;
        QTimer::singleShot(0, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != &about)
                return;
            seen = about.windowTitle() + QLatin1Char('|') + about.findChild<QLabel*>("Label1")->text() +
                   about.findChild<QLabel*>("Label2")->text();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QTimer::singleShot(5000, &about, &QDialog::reject); // never hang
        about.open();
        QCOMPARE(seen, QStringLiteral("О программе|Программа Корвел V3.2"));
        QVERIFY(!about.isVisible());
        QVERIFY(about.windowFlags() & Qt::Tool);
    }

    // The calendar comes up on today, in its size, and goes back to today on every activation.
    void calendarShowsToday() {
        billing::Clock::Pin pin(QDate(2024, 2, 29));
        QDialog* window = m_h->run(shell::CommandId::Calendar);
        QCOMPARE(window, m_windows.calendar);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Календарь"));
        QCOMPARE(window->size(), QSize(667, 446));
        QCalendarWidget* calendar = m_windows.calendar->calendar();
        QCOMPARE(calendar->objectName(), QStringLiteral("MonthCalendar1"));
        QCOMPARE(calendar->selectedDate(), QDate(2024, 2, 29));

        // The operator leafs a month on; another window takes the focus and gives it back.
        QWidget* days = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
        QTest::keyClick(days, Qt::Key_Down);
        QTest::keyClick(days, Qt::Key_Down);
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 14));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        billing::Clock::Pin later(QDate(2024, 3, 1));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 1));
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    // The first calculator of the list that is installed starts, detached.
    void calculatorStartsTheFirstFound() {
        QTemporaryDir first, second;
        writeProgram(second.filePath(QStringLiteral("xcalc")), second.filePath(QStringLiteral("xcalc.ran")));
        writeProgram(second.filePath(QStringLiteral("kcalc")), second.filePath(QStringLiteral("kcalc.ran")));
        writeProgram(first.filePath(QStringLiteral("galculator")),
                     first.filePath(QStringLiteral("galculator.ran")));
        // The list's order counts, not the order of the directories.
        QCOMPARE(accessories::findCalculator({first.path(), second.path()}),
                 second.filePath(QStringLiteral("kcalc")));
        QCOMPARE(accessories::findCalculator({first.path()}), first.filePath(QStringLiteral("galculator")));

        qputenv("PATH", QFile::encodeName(second.path()));
        QVERIFY(m_h->commands.run(shell::CommandId::Calculator));
        QTRY_VERIFY(QFile::exists(second.filePath(QStringLiteral("kcalc.ran"))));
        QVERIFY(!QFile::exists(second.filePath(QStringLiteral("xcalc.ran"))));
        QVERIFY(m_h->dialogs.messages().isEmpty());
    }

    void calculatorMissingIsSaid() {
        QTemporaryDir empty;
        qputenv("PATH", QFile::encodeName(empty.path()));
        QVERIFY(m_h->commands.run(shell::CommandId::Calculator));
        QCOMPARE(m_h->dialogs.messages().size(), 1);
        QCOMPARE(m_h->dialogs.lastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(m_h->dialogs.lastMessage().text,
                 QStringLiteral(
                     "Калькулятор не найден. Установите один из калькуляторов: gnome-calculator, kcalc, "
                     "galculator, mate-calc, qalculate-gtk, xcalc."));
    }
};

QTEST_MAIN(TestAccessories)
#include "test_accessories.moc"
