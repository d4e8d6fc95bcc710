// Help, about box, calendar and calculator: the commands as the operator runs them.
#include "accessories/core/desktop_calculator.h"
#include "accessories/core/manual_index.h"
#include "accessories/windows/about_window.h"
#include "accessories/windows/calendar_window.h"
#include "accessories/windows/install_accessories.h"
#include "accessories/windows/manual_window.h"
#include "billing/clock.h"
#include "platform/ui/qt_dialogs.h"
#include "tests/support/controls.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

namespace {

// Receives the URLs the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to the catcher, in order of arrival; the tests expect it empty, or holding
    // one entry after "Открыть в браузере".
    QList<QUrl> urls;
public slots:
    // QDesktopServices::setUrlHandler calls this slot by the name "open", so its name and
    // signature must stay as they are or the handler stops receiving URLs.
    void open(const QUrl& url) { urls << url; }
};

// An executable shell script that notes its start in a file.
void writeProgram(const QString& path, const QString& marker) {
    // A failed QVERIFY here returns from this helper only; the calling test goes on and fails
    // later on the missing program.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // When run, the script writes "started" into the marker file, so a test can tell that a
    // detached program really ran without waiting on it.
    f.write("#!/bin/sh\necho started > '" + QFile::encodeName(marker) + "'\n");
    f.close();
    // Owner read, write and execute only: the execute bit is what makes the script runnable as a
    // program.
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// The manual's window, when one is up.
accessories::ManualWindow* manualWindow() {
    // Only a visible ManualWindow counts, so a manual closed by an earlier test or row is not
    // found again.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<accessories::ManualWindow*>(w); m && m->isVisible())
            return m;
    // No visible manual: callers treat null as "F1 or the command opened nothing".
    return nullptr;
}

// Called before a run and from scope guards, so no manual window carries over into the next row;
// does nothing when none is shown.
void closeManual() {
    if (auto* m = manualWindow())
        m->close();
}

// The titles the contents list shows.
QStringList contentTitles(const accessories::ManualWindow* window) {
    // Precondition: the window holds a QTreeWidget named "ManualContents"; the pointer is used
    // without a check.
    const auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("ManualContents"));
    QStringList titles;
    // Only top-level items are read, so while a search is typed these are the search results
    // rather than the full contents.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        titles << tree->topLevelItem(i)->text(0);
    return titles;
}

} // namespace

// One harness serves the whole run; each test function restores PATH and clears the recorded
// dialogs afterwards.
class TestAccessories : public QObject {
    Q_OBJECT
private:
    // Created in initTestCase and destroyed in cleanupTestCase, so every test shares one main
    // window, command set and dialog recorder.
    std::unique_ptr<testsupport::WindowHarness> m_h;
    // The calendar test compares the window the command returns with the one kept here.
    accessories::AccessoryWindows m_windows;
    // PATH as found at start; several tests replace PATH and rely on cleanup to put it back.
    QByteArray m_path;

private slots:
    void initTestCase() {
        m_h = std::make_unique<testsupport::WindowHarness>();
        // Installs into the harness context, so it must come after the harness is built.
        m_windows = accessories::installAccessories(*m_h->context);
        m_path = qgetenv("PATH");
    }
    void cleanupTestCase() { m_h.reset(); }
    // Runs after every test function and every data row.
    void cleanup() {
        qputenv("PATH", m_path);
        // Checks the recorded dialogs through verifyAllSeen before clearing them, so the next test
        // starts with none.
        m_h->dialogs.verifyAllSeen();
        m_h->dialogs.clear();
    }

    // F1 in a window opens the manual at the chapter that tells of it, in the manual's own window
    // (there is no browser on PATH and the desktop is never asked), wherever the focus is in the
    // window; in the main window F1 is the "Справка" command's. Over a window that stays on top
    // (the subscriber window, the request registration) the manual comes up above it.
    void f1OpensThePageOfTheWindow_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("tells"); // a heading or words of the chapter about the window
        // An empty window name stands for the main window; an empty page means no manual window is
        // expected.
        const struct {
            const char *row, *window;
            bool onTop;
            const char *page, *tells;
        } rows[] = {
            {"subscriber window", "TForm12", true, "subscribers.html", "Регистрация абонента"},
            {"subscriber card", "TForm5", false, "subscribers.html", "Регистрация абонента"},
            {"entrance editor", "TForm8", false, "subscribers.html", "редактор подъездов"},
            {"entrance deletion", "TForm9", false, "subscribers.html", "Удалить подъезд"},
            {"subscriber deletion", "TForm13", false, "subscribers.html", "Удаление абонента"},
            {"disconnected apartments", "TForm14", false, "subscribers.html", "Отключённые квартиры"},
            {"tariff change", "TForm25", false, "subscribers.html", "Смена тарифа"},
            {"subscriber list", "TForm33", false, "subscribers.html", "Список всех абонентов"},
            {"payment entry", "TForm17", false, "payments.html", "Ввод оплаты вручную"},
            {"payments journal", "TForm18", false, "payments.html", "Просмотр платежей"},
            {"debtors", "TForm21", false, "payments.html", "Должники"},
            {"scanner", "TForm23", false, "payments.html", "Сканер штрих-кода"},
            {"payment archives", "TForm31", false, "payments.html", "Архив платежей"},
            {"overview", "OverviewWindow", false, "payments.html", "Сводка"},
            {"statement", "StatementWindow", false, "payments.html", "Выписка по лицевому счёту"},
            {"import", "TForm24", false, "bank.html", "Импорт платежей"},
            {"register export", "TForm28", false, "bank.html", "Выгрузка реестра абонентов"},
            {"notice printing", "TForm35", false, "notices.html", "Квитанции на подъезд"},
            {"notices' preview", "NoticePreview", false, "notices.html", "Квитанции на подъезд"},
            {"mailing", "MailingWindow", false, "notices.html", "Рассылка квитанций по почте"},
            {"request registration", "TForm38", true, "requests.html", "Регистрация заявки"},
            {"request journal", "TForm40", false, "requests.html", "Журнал заявок"},
            {"employees", "TForm43", false, "requests.html", "Сотрудники"},
            {"requisites", "TForm22", false, "directories.html", "реквизиты"},
            {"settings", "TForm42", false, "service.html", "Настройки"},
            {"restore", "RestoreWindow", false, "service.html", "Резервная копия"},
            {"about", "TForm19", false, "service.html", "О программе"},
            {"a window the manual does not tell of", "SomeDialog", false, "index.html", "Руководство"},
            {"a window the manual does not tell of, on top", "SomeDialog", true, "index.html", "Руководство"},
            {"the main window", "", false, "", ""},
        };
        // fromUtf8 because the literals hold Cyrillic text.
        for (const auto& r : rows)
            QTest::newRow(r.row) << QString::fromUtf8(r.window) << r.onTop << QString::fromUtf8(r.page)
                                 << QString::fromUtf8(r.tells);
    }
    void f1OpensThePageOfTheWindow() {
        QFETCH(QString, window);
        QFETCH(bool, onTop);
        QFETCH(QString, page);
        QFETCH(QString, tells);
        UrlCatcher catcher;
        // With a handler for the "file" scheme, every request to open a file URL reaches
        // catcher.open instead of the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        // The guard removes the handler and closes the manual on every exit, including the early
        // returns of a failed QVERIFY.
        const auto restore = qScopeGuard([] {
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
            closeManual();
        });
        // PATH points at an empty directory, so no browser can be found there.
        QTemporaryDir noBrowser;
        qputenv("PATH", QFile::encodeName(noBrowser.path()));
        // Ensures manualWindow() below can only find the manual this F1 opened.
        closeManual();
        QDialog dialog(m_h->mainWindow.get());
        dialog.setWindowModality(Qt::ApplicationModal); // as the windows are opened
        // The object name is the only thing that differs between the dialog rows, so the chapter
        // is chosen from it: for "TForm25" the row expects subscribers.html.
        dialog.setObjectName(window);
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        // The key goes to a child line edit with the focus, not the dialog, to show that where the
        // focus sits does not matter.
        auto* edit = new QLineEdit(&dialog);
        QWidget* target = edit;
        // For the main-window row the dialog is built but never shown.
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
            // Waiting for activation makes sure the key arrives while the main window is active.
            QVERIFY(QTest::qWaitForWindowActive(m_h->mainWindow.get()));
        }
        QTest::keyClick(target, Qt::Key_F1);
        // Checked before the page is looked at, so the main-window row proves this too.
        QVERIFY(catcher.urls.isEmpty());
        if (page.isEmpty()) {
            // F1 in the main window must not open the manual; the main window is hidden again so
            // later rows start without it.
            QVERIFY(!manualWindow());
            m_h->mainWindow->hide();
            return;
        }
        accessories::ManualWindow* manual = manualWindow();
        QVERIFY(manual);
        QCOMPARE(manual->currentPage(), page);
        // The manual reads the "help" folder beside the executable.
        QCOMPARE(manual->folder(), QCoreApplication::applicationDirPath() + QStringLiteral("/help"));
        // Over a modal window the manual is modal too, so that it takes the keys.
        QCOMPARE(manual->windowModality(), Qt::ApplicationModal);
        // Above the window that asked: staying on top while that one does, not otherwise.
        QCOMPARE(manual->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        const QString shown = manual->findChild<QTextBrowser*>(QStringLiteral("ManualView"))->toPlainText();
        // More than 100 characters shows a real page was loaded rather than an empty view.
        QVERIFY(shown.size() > 100);
        QVERIFY2(shown.contains(tells, Qt::CaseInsensitive), qPrintable(page + ": " + tells));
    }

    // "Справка" opens the shipped manual in its window: its contents list every page in the order
    // of the first page's navigation; a search typed there lists the pages holding every word,
    // most hits first, and Enter opens the first; only "Открыть в браузере" asks the desktop.
    void helpOpensTheManualWindow() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const auto restore = qScopeGuard([] {
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
            closeManual();
        });
        // Runs "Справка" through the same command set the menus use.
        QVERIFY(m_h->commands.run(shell::CommandId::Help));
        accessories::ManualWindow* manual = manualWindow();
        QVERIFY(manual);
        QCOMPARE(manual->currentPage(), QStringLiteral("index.html"));
        QCOMPARE(manual->windowModality(), Qt::NonModal); // beside the main window
        const QStringList titles = contentTitles(manual);
        // The shipped help has nine chapters; adding or removing a page changes this count.
        QCOMPARE(titles.size(), 9);
        QCOMPARE(titles.first(), QStringLiteral("Руководство пользователя"));
        QVERIFY(catcher.urls.isEmpty());

        auto* search = manual->findChild<QLineEdit*>(QStringLiteral("ManualSearch"));
        // Two words in mixed case: the test expects a match that ignores case and needs every
        // word, with "Приём платежей" ranked first.
        testsupport::typeText(search, QStringLiteral("сканер ШТРИХ"));
        const QStringList found = contentTitles(manual);
        QVERIFY2(!found.isEmpty() && found.size() < titles.size(), qPrintable(found.join(QLatin1Char('|'))));
        QCOMPARE(found.first(), QStringLiteral("Приём платежей"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(manual->currentPage(), QStringLiteral("payments.html"));
        auto* view = manual->findChild<QTextBrowser*>(QStringLiteral("ManualView"));
        // Enter opens the first result and selects the first searched word in the page.
        QCOMPARE(view->textCursor().selectedText().toLower(), QStringLiteral("сканер"));
        // Appends a word no page holds; since every word must match, the list shrinks to the
        // single "Ничего не найдено" entry.
        testsupport::typeText(search, QStringLiteral(" нетакогослова"));
        QCOMPARE(contentTitles(manual), QStringList{QStringLiteral("Ничего не найдено")});

        // The only action expected to reach the desktop: it sends the current page, payments.html,
        // as a local file URL.
        QTest::mouseClick(manual->findChild<QPushButton*>(QStringLiteral("OpenInBrowser")), Qt::LeftButton);
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls[0].toLocalFile(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/help/payments.html"));
        QVERIFY(m_h->dialogs.messages().isEmpty());
    }

    // The manual's search reads what a page says, not its tags, navigation bar or entities.
    void manualSearchReadsTheText() {
        // A three-page manual whose every page carries the same style sheet and the same
        // navigation, listing b.html before a.html.
        QTemporaryDir dir;
        // A failed QVERIFY inside this lambda returns from the lambda only.
        const auto page = [&](const QString& name, const QByteArray& body) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html><head><title>t</title><style>h1 { color: red }</style></head><body>"
                    "<nav><a href=\"b.html\">Бета</a><a href=\"a.html\">Альфа</a></nav>" +
                    body + "</body></html>");
        };
        page(QStringLiteral("index.html"), "<h1>Начало</h1><p>Альфа &laquo;color&raquo;</p>");
        page(QStringLiteral("a.html"), "<h1>Альфа</h1><h2>Раздел&nbsp;один</h2><p>альфа альфа бета</p>");
        page(QStringLiteral("b.html"), "<h1>Бета</h1><!-- альфа --><p class=\"альфа\">бета</p>");
        const auto index = accessories::ManualIndex::load(dir.path());
        QCOMPARE(index.pages().size(), 3);
        // Index 1 is b.html because the navigation lists "Бета" before "Альфа", with index.html
        // first.
        QCOMPARE(index.pages()[1].file, QStringLiteral("b.html")); // the navigation's order
        QCOMPARE(index.pages()[2].sections, QStringList{QStringLiteral("Раздел один")});
        // a.html holds "Альфа" once in its heading and twice in its text, three hits; index.html
        // once; b.html only in a comment, an attribute and the navigation, which are not read, so
        // it is left out: {2, 0}.
        QCOMPARE(index.search(QStringLiteral("АЛЬФА")), (QList<int>{2, 0})); // most hits first
        // Only a.html holds both words in its text; b.html's text lacks "альфа" and index.html's
        // lacks "бета".
        QCOMPARE(index.search(QStringLiteral("альфа бета")), QList<int>{2});
        // «color» exists only after decoding &laquo; and &raquo; in index.html; every page's style
        // sheet also says "color", and none of them matches.
        QCOMPARE(index.search(QStringLiteral("«color»")), QList<int>{0}); // not the style sheet
        // A query of blanks only finds no page.
        QCOMPARE(index.search(QStringLiteral("   ")), QList<int>{});
    }

    // Every page the manual links to, and every picture it shows, is shipped with it.
    void manualLinksResolve() {
        const QDir help(QCoreApplication::applicationDirPath() + QStringLiteral("/help"));
        const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
        // More than four pages keeps an empty or wrong folder from passing with nothing checked.
        QVERIFY(pages.size() > 4);
        // Captures the href or src value up to a quote or '#', so "payments.html#scan" checks
        // payments.html; a value holding a colon, as a scheme-prefixed URL does, and a bare
        // "#anchor" never match.
        static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#:]+)[\"#]"));
        for (const QString& page : pages) {
            QFile f(help.filePath(page));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(f.readAll());
            for (auto m = link.globalMatch(html); m.hasNext();) {
                const QString target = m.next().captured(1);
                // Targets resolve against the help folder, so links into its subfolders are
                // checked too.
                QVERIFY2(QFileInfo::exists(help.filePath(target)),
                         qPrintable(page + QLatin1String(" -> ") + target));
            }
        }
    }

    void helpFailuresAreSaid_data() {
        QTest::addColumn<bool>("manualThere");
        QTest::addColumn<QString>("says");
        // Only the start of the message is fixed; the folder's path follows it.
        QTest::newRow("no manual") << false << QStringLiteral("Не найдено руководство пользователя:\n");
        QTest::newRow("a manual without a browser opens all the same") << true << QString();
    }
    void helpFailuresAreSaid() {
        QFETCH(bool, manualThere);
        QFETCH(QString, says);
        QTemporaryDir app;
        // An empty help/index.html is enough for the manual to count as there.
        if (manualThere) {
            QVERIFY(QDir(app.path()).mkdir(QStringLiteral("help")));
            QFile f(app.filePath(QStringLiteral("help/index.html")));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The offscreen desktop has no browser and no handler is set.
        if (says.isEmpty()) {
            // openManual takes the application folder and looks in its "help" subfolder, as the
            // folder check below shows.
            QVERIFY(accessories::openManual(m_h->dialogs, app.path()));
            QVERIFY(manualWindow());
            QCOMPARE(manualWindow()->folder(), app.filePath(QStringLiteral("help")));
            closeManual();
            QVERIFY(m_h->dialogs.messages().isEmpty());
            return;
        }
        // Without the help folder openManual returns false and reports the failure as one "Ошибка"
        // message.
        QVERIFY(!accessories::openManual(m_h->dialogs, app.path()));
        QCOMPARE(m_h->dialogs.messages().size(), 1);
        QCOMPARE(m_h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QVERIFY2(m_h->dialogs.takeLastMessage().text.startsWith(says),
                 qPrintable(m_h->dialogs.takeLastMessage().text));
        // The message names the folder that was searched.
        QVERIFY(m_h->dialogs.takeLastMessage().text.contains(app.path()));
    }

    // The about box through the real modal loop: its texts, closed by Escape.
    void aboutBoxThroughModalLoop() {
        // Real dialogs rather than the harness recorder, so the about box runs its own modal loop.
        ui::QtDialogs real;
        shell::ShellContext context{*m_h->workstation, real, m_h->commands, m_h->mainWindow.get()};
        accessories::AboutWindow about(context);
        QString seen;
        // The zero timer fires once the event loop runs; if the active modal widget is not the
        // about box it does nothing and the 5-second reject closes it.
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
        // The about box is expected to be a Tool window.
        QVERIFY(about.windowFlags() & Qt::Tool);
    }

    // The calendar comes up on today, in its size, and goes back to today on every activation.
    void calendarShowsToday() {
        // Today is pinned to 29 February 2024, a leap day.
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
        // Each Down moves the selection one week: 29 February plus 14 days is 14 March 2024.
        QTest::keyClick(days, Qt::Key_Down);
        QTest::keyClick(days, Qt::Key_Down);
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 14));
        // A second window takes the activation, so the calendar loses it and later regains it.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Today moves to 1 March before the calendar is activated again; the calendar must show
        // this new today, not the 14 March the operator left.
        billing::Clock::Pin later(QDate(2024, 3, 1));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 1));
        // Escape hides the calendar.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    // The first calculator of the list that is installed starts, detached.
    void calculatorStartsTheFirstFound() {
        // The second directory holds xcalc and kcalc, the first galculator.
        QTemporaryDir first, second;
        writeProgram(second.filePath(QStringLiteral("xcalc")), second.filePath(QStringLiteral("xcalc.ran")));
        writeProgram(second.filePath(QStringLiteral("kcalc")), second.filePath(QStringLiteral("kcalc.ran")));
        writeProgram(first.filePath(QStringLiteral("galculator")),
                     first.filePath(QStringLiteral("galculator.ran")));
        // The list's order counts, not the order of the directories.
        QCOMPARE(accessories::findCalculator({first.path(), second.path()}),
                 second.filePath(QStringLiteral("kcalc")));
        QCOMPARE(accessories::findCalculator({first.path()}), first.filePath(QStringLiteral("galculator")));

        // PATH holds only the second directory, so the command must find kcalc there.
        qputenv("PATH", QFile::encodeName(second.path()));
        QVERIFY(m_h->commands.run(shell::CommandId::Calculator));
        // QTRY_VERIFY polls because the program starts detached and writes its marker later.
        QTRY_VERIFY(QFile::exists(second.filePath(QStringLiteral("kcalc.ran"))));
        // xcalc comes after kcalc in the list, so only one program is started.
        QVERIFY(!QFile::exists(second.filePath(QStringLiteral("xcalc.ran"))));
        QVERIFY(m_h->dialogs.messages().isEmpty());
    }

    void calculatorMissingIsSaid() {
        QTemporaryDir empty;
        // PATH is an empty directory, so no calculator can be found.
        qputenv("PATH", QFile::encodeName(empty.path()));
        // The command still reports success; the failure reaches the operator as a message, not a
        // return value.
        QVERIFY(m_h->commands.run(shell::CommandId::Calculator));
        QCOMPARE(m_h->dialogs.messages().size(), 1);
        QCOMPARE(m_h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        // The message lists the candidates in the order they are searched.
        QCOMPARE(m_h->dialogs.takeLastMessage().text,
                 QStringLiteral(
                     "Калькулятор не найден. Установите один из калькуляторов: gnome-calculator, kcalc, "
                     "galculator, mate-calc, qalculate-gtk, xcalc."));
    }
};

// QTEST_MAIN builds a QApplication, which the widget tests need.
QTEST_MAIN(TestAccessories)
#include "test_accessories.moc"
