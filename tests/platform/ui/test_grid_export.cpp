// "Экспорт в Excel" from a grid's context menu, whatever menu its window gives: the visible columns
// in their on-screen order, the rows in the grid's order and the footers, as XLSX or CSV.
#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/ui/access_keys.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs_owner.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/platform/spreadsheet/xlsx_contents.h"
#include "tests/support/test_database.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

using ui::DbGrid;
using ui::FooterKind;
using ui::GridColumn;

namespace {

// The second row's name holds a semicolon, so the CSV export must quote it; the amounts add up to
// 300.30 for the sum footer, and the first value's numeric cast gives the whole column a numeric
// type.
const QString kRows =
    QStringLiteral("select * from (values (1, 'ИВАНОВ', 100.10::numeric, date '2026-01-31', 'x'),"
                   " (2, 'ПЕТРОВ; мл.', 200.20, date '2026-02-28', 'y')) as t(id, fio, amount, paid, note)");

// A window with the dialogs seam around the grid, as the workstation's windows are.
class Host : public QWidget, public ui::DialogsOwner {
public:
    // Answers the file requests and records the messages of whatever asks this window for its
    // dialogs, so the tests can script a chosen path and check what was said.
    ui::ScriptedDialogs scripted;
    // The grid, menu and action are parented to the window, which owns and deletes them.
    DbGrid* grid = new DbGrid(this);
    QMenu* ownMenu = new QMenu(this);
    QAction* ownAction = new QAction(QStringLiteral("Своё"), this);

    Host() {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(grid);
        ownMenu->addAction(ownAction);
        resize(700, 300);
    }
    // The override is const while the scripted dialogs record requests, hence the const_cast; the
    // export's file request and messages land in this member, as the checks on host.scripted show.
    ui::Dialogs& dialogs() const override { return const_cast<ui::ScriptedDialogs&>(scripted); }
};

// Right-clicks the grid's first row and runs the work on the context menu while it is up. The click
// goes to the window system's window, which turns it into the context-menu event as a real click
// does. A menu the grid shows itself runs modally (as Qt's menus of a widget's actions do), a
// window's own menu may stay up after the click: the work is run from the event loop either way.
// False when no menu came up.
bool rightClick(DbGrid& grid, const std::function<void(QMenu*)>& work) {
    // Set once the work has run, both to stop the polling and to tell the caller that a menu
    // appeared.
    bool ran = false;
    QTimer poll;
    poll.setInterval(10);
    // A timer rather than code after the click: a modal menu blocks inside the click until it
    // closes, but its own event loop still fires this timer, so the work runs in both the modal
    // and the non-modal case.
    QObject::connect(&poll, &QTimer::timeout, &grid, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && !ran) {
            ran = true;
            poll.stop();
            work(menu);
        }
    });
    poll.start();
    // The first row's first cell, in viewport coordinates; it is mapped to the window because the
    // click goes to the window handle, not to the grid.
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    QWidget* window = grid.window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                      grid.viewport()->mapTo(window, cell.center()));
    // A non-modal menu returns from the click at once, so events are pumped here until the work
    // has run or five seconds pass.
    QDeadlineTimer deadline(5000);
    while (!ran && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return ran;
}

// Separators become "-" so that the menu's layout can be compared as a plain list.
QStringList itemTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// Clicks the centre of the item, as a user would, so the menu's own handling triggers it.
void clickItem(QMenu* menu, QAction* item) {
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

} // namespace

class TestGridExport : public QObject {
    Q_OBJECT
private:
    // Shared by every test; cleanupTestCase resets the session before the database it came from.
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;

    // Two rows sorted by name descending; "note" hidden; "amount" moved to the front; a count,
    // a text and a sum in the footer.
    std::unique_ptr<db::DataSet> prepare(Host& host) {
        auto ds = std::make_unique<db::DataSet>(*m_session, kRows);
        ds->setKeyField(QStringLiteral("id"));
        ds->open();
        // Sorting descending by name puts ПЕТРОВ (id 2) before ИВАНОВ, so he is the first data row
        // in every export checked below.
        ds->setSortText(QStringLiteral("fio DESC"));
        DbGrid& grid = *host.grid;
        grid.setColumns({{QStringLiteral("id"), QStringLiteral("Счёт")},
                         {QStringLiteral("fio"), QStringLiteral("ФИО")},
                         {QStringLiteral("amount"), QStringLiteral("Сумма")},
                         {QStringLiteral("paid"), QStringLiteral("Дата")},
                         {QStringLiteral("note"), QStringLiteral("Примечание")}});
        grid.setDataSet(ds.get());
        // Hidden, so the note column must not appear in the export: E1 stays empty and E2 is
        // absent.
        grid.setColumnVisible(QStringLiteral("note"), false);
        grid.setFooter(QStringLiteral("id"), FooterKind::Count);
        grid.setFooter(QStringLiteral("fio"), FooterKind::Text, QStringLiteral("Итого"));
        // The sum of 100.10 and 200.20 makes the expected footer 300.30.
        grid.setFooter(QStringLiteral("amount"), FooterKind::Sum);
        QHeaderView* h = grid.horizontalHeader();
        // Moves amount from its logical place to visual position 0, so the expected export order
        // is Сумма, Счёт, ФИО, Дата rather than the model's order.
        h->moveSection(h->visualIndex(grid.columnOfField(QStringLiteral("amount"))), 0);
        host.show();
        // Callers QVERIFY the result, so a window that is never exposed fails the test before any
        // click is attempted.
        if (!QTest::qWaitForWindowExposed(&host))
            return nullptr;
        return ds;
    }

private slots:
    void initTestCase() {
        // The CSV expectations rest on this locale: decimal commas such as 200,20 and dates as
        // 28.02.2026.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_session = m_db->connect();
    }
    void cleanupTestCase() {
        m_session.reset();
        m_db.reset();
    }

    void exportFromContextMenu_data() {
        // The policy is carried as an int and cast back to Qt::ContextMenuPolicy in the test.
        QTest::addColumn<int>("policy");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("chosenFilter");
        QTest::addColumn<QString>("written");
        // A name that carries an extension decides the format whatever the filter says; a bare
        // name takes it from the chosen filter, where index 1 gives CSV and index 0 gives XLSX,
        // and the last row shows an upper-case extension still choosing CSV.
        QTest::newRow("grid without a menu, xlsx by name")
            << int(Qt::DefaultContextMenu) << "долги.xlsx" << 1 << "долги.xlsx";
        QTest::newRow("window's actions, csv by filter")
            << int(Qt::ActionsContextMenu) << "долги" << 1 << "долги.csv";
        QTest::newRow("window's own menu, xlsx by filter")
            << int(Qt::CustomContextMenu) << "долги" << 0 << "долги.xlsx";
        QTest::newRow("window's own menu, csv by name")
            << int(Qt::CustomContextMenu) << "долги.CSV" << 0 << "долги.CSV";
    }

    void exportFromContextMenu() {
        QFETCH(int, policy);
        QFETCH(QString, fileName);
        QFETCH(int, chosenFilter);
        QFETCH(QString, written);
        Host host;
        DbGrid& grid = *host.grid;
        auto ds = prepare(host);
        QVERIFY(ds);
        grid.setContextMenuPolicy(Qt::ContextMenuPolicy(policy));
        // With ActionsContextMenu the grid's own actions form the menu, so the window's action is
        // added to the grid first.
        if (policy == Qt::ActionsContextMenu)
            grid.addAction(host.ownAction);
        // With CustomContextMenu the window pops its own menu at the click point, and the export
        // item is expected to be appended to that menu.
        if (policy == Qt::CustomContextMenu)
            connect(&grid, &QWidget::customContextMenuRequested, &host,
                    [&](const QPoint& p) { host.ownMenu->popup(grid.viewport()->mapToGlobal(p)); });

        QTemporaryDir dir;
        // Scripts the answer for the next file request: the path to write and the index of the
        // chosen filter.
        host.scripted.answerFile(dir.filePath(fileName), chosenFilter);
        QStringList items;
        QVERIFY(rightClick(grid, [&](QMenu* menu) {
            items = itemTexts(menu);
            // The export item is last in every policy, so clicking the last action runs the
            // export.
            clickItem(menu, menu->actions().last());
        }));
        const QStringList expectedItems = policy == Qt::DefaultContextMenu
                                              ? QStringList{"Экспорт в Excel"}
                                              : QStringList{"Своё", "-", "Экспорт в Excel"};
        for (QString& item : items)
            item = ui::withoutAccessKey(item); // the items have access keys
        QCOMPARE(items, expectedItems);
        QCOMPARE(host.scripted.fileRequests().size(), 1);
        QCOMPARE(host.scripted.fileRequests()[0].caption, QStringLiteral("Экспорт в Excel"));
        // A successful export says nothing; if a message appears anyway, its text is printed as
        // the failure reason.
        QVERIFY2(host.scripted.messages().isEmpty(), qPrintable(host.scripted.lastMessage().text));
        const QString path = dir.filePath(written);
        QVERIFY(QFile::exists(path));

        // A case-sensitive test, so "долги.CSV" is checked through the CSV branch.
        if (written.endsWith(QLatin1String(".xlsx"))) {
            QString error;
            const QHash<QString, XlsxCell> cells = readXlsx(path, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QStringList titles;
            for (const char* ref : {"A1", "B1", "C1", "D1", "E1"})
                titles << cells.value(QString::fromLatin1(ref)).value;
            QCOMPARE(titles, (QStringList{"Сумма", "Счёт", "ФИО", "Дата", ""}));
            // The amount is stored as the number 200.2 and shown with two decimals through the
            // cell format, not as text.
            QCOMPARE(cells["A2"].value, QStringLiteral("200.2"));
            QCOMPARE(cells["A2"].format, QStringLiteral("0.00"));
            QCOMPARE(cells["B2"].value, QStringLiteral("2"));
            QCOMPARE(cells["C2"].value, QStringLiteral("ПЕТРОВ; мл."));
            // The date is the day count from 1899-12-30, the spreadsheet epoch, displayed through
            // a dd.mm.yyyy format.
            QCOMPARE(cells["D2"].value, QString::number(QDate(1899, 12, 30).daysTo(QDate(2026, 2, 28))));
            QCOMPARE(cells["D2"].format, QStringLiteral("dd.mm.yyyy"));
            QCOMPARE(cells["C3"].value, QStringLiteral("ИВАНОВ"));
            // Footers form row 4, one below the two data rows, and are bold.
            QCOMPARE(cells["A4"].value, QStringLiteral("300.3"));
            QCOMPARE(cells["A4"].format, QStringLiteral("0.00"));
            QVERIFY(cells["A4"].bold);
            QCOMPARE(cells["B4"].value, QStringLiteral("2"));
            QCOMPARE(cells["B4"].type, QString());
            QCOMPARE(cells["C4"].value, QStringLiteral("Итого"));
            // The date column has no footer, so D4 is never written, and the hidden note column
            // leaves no cells.
            QVERIFY(!cells.contains(QStringLiteral("D4")) && !cells.contains(QStringLiteral("E2")));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // A UTF-8 BOM, semicolon separators and CRLF line ends; the field holding a semicolon
            // is quoted, and the footer row ends with an empty date field.
            QCOMPARE(f.readAll(),
                     QByteArray("\xEF\xBB\xBF") + QStringLiteral("Сумма;Счёт;ФИО;Дата\r\n"
                                                                 "200,20;2;\"ПЕТРОВ; мл.\";28.02.2026\r\n"
                                                                 "100,10;1;ИВАНОВ;31.01.2026\r\n"
                                                                 "300,30;2;Итого;\r\n")
                                                      .toUtf8());
        }
    }

    // The window's own menu gets the item once, however often it is shown.
    void ownMenuGetsTheItemOnce() {
        Host host;
        DbGrid& grid = *host.grid;
        auto ds = prepare(host);
        QVERIFY(ds);
        grid.setContextMenuPolicy(Qt::CustomContextMenu);
        connect(&grid, &QWidget::customContextMenuRequested, &host,
                [&](const QPoint& p) { host.ownMenu->popup(grid.viewport()->mapToGlobal(p)); });
        // The menu is shown three times so that adding the item on each show would be caught.
        for (int i = 0; i < 3; ++i) {
            QMenu* shown = nullptr;
            QVERIFY(rightClick(grid, [&](QMenu* menu) {
                shown = menu;
                QTest::keyClick(menu, Qt::Key_Escape);
            }));
            QCOMPARE(shown, host.ownMenu);
            // Waits until the menu has closed, otherwise the next round's poll could find this
            // same popup still active.
            QTRY_VERIFY(!shown->isVisible());
        }
        QCOMPARE(host.ownMenu->actions().size(), 3); // own item, separator, export
    }

    // The window's keys stand in the grid's context menu with their keys, whatever menu the window
    // gives; an item runs the window's action, and the keys keep working after the menu has been up.
    // Actions without a key, hidden ones and the grid's own are no window keys.
    void windowKeysInContextMenu_data() {
        QTest::addColumn<int>("policy");
        QTest::newRow("grid's own menu") << int(Qt::DefaultContextMenu);
        QTest::newRow("grid's actions") << int(Qt::ActionsContextMenu);
        QTest::newRow("window's menu") << int(Qt::CustomContextMenu);
    }
    void windowKeysInContextMenu() {
        QFETCH(int, policy);
        Host host;
        DbGrid& grid = *host.grid;
        // Of these four, only the two visible actions with a key are expected in the menu: the
        // hidden F6 action and the keyless one must be left out.
        auto* refresh = new QAction(QStringLiteral("Обновить"), &host);
        refresh->setShortcut(Qt::Key_F5);
        auto* find = new QAction(QStringLiteral("&Найти"), &host);
        find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        auto* hidden = new QAction(QStringLiteral("Скрытое"), &host);
        hidden->setShortcut(Qt::Key_F6);
        hidden->setVisible(false);
        auto* keyless = new QAction(QStringLiteral("Без клавиши"), &host);
        host.addActions({refresh, find, hidden, keyless});
        auto ds = prepare(host);
        QVERIFY(ds);
        grid.setContextMenuPolicy(Qt::ContextMenuPolicy(policy));
        if (policy == Qt::ActionsContextMenu)
            grid.addAction(host.ownAction);
        if (policy == Qt::CustomContextMenu)
            connect(&grid, &QWidget::customContextMenuRequested, &host,
                    [&](const QPoint& p) { host.ownMenu->popup(grid.viewport()->mapToGlobal(p)); });
        QSignalSpy refreshed(refresh, &QAction::triggered);
        QSignalSpy found(find, &QAction::triggered);

        for (int round = 0; round < 2; ++round) { // a window's own menu is shown again
            QStringList items;
            QAction* findItem = nullptr;
            QVERIFY(rightClick(grid, [&](QMenu* menu) {
                for (QAction* a : menu->actions()) {
                    const QString text =
                        a->isSeparator() ? QStringLiteral("-") : ui::withoutAccessKey(a->text());
                    // Each item is recorded with its key text, so the expected list also checks
                    // that the keys came along.
                    items << (a->shortcut().isEmpty() ? text : text + " " + a->shortcut().toString());
                    if (text == QStringLiteral("Найти")) {
                        findItem = a;
                        QVERIFY(a->isShortcutVisibleInContextMenu());
                    }
                }
                // Triggering Найти from the menu must reach the window's action; without it the
                // menu is closed and the list comparison fails.
                if (findItem)
                    clickItem(menu, findItem);
                else
                    menu->close();
            }));
            const QStringList keys = {"Обновить F5", "Найти Ctrl+F", "-", "Экспорт в Excel"};
            const QStringList expected =
                policy == Qt::DefaultContextMenu ? keys : QStringList{"Своё", "-"} + keys;
            QCOMPARE(items, expected);
            QCOMPARE(found.size(), round + 1);
            // The next round must not start while this menu is still the active popup.
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
        // Refresh was only listed, never clicked, so it must not have fired.
        QCOMPARE(refreshed.size(), 0);

        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // Shortcuts go to the focus window: wait until the closed menus have handed it back.
        QTRY_COMPARE(QGuiApplication::focusWindow(), host.windowHandle());
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_F5);
        QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(refreshed.size(), 1);
        // Two triggers came from the menu rounds and the third from Ctrl+F, proving the keys still
        // work after the menus were up.
        QCOMPARE(found.size(), 3);
    }

    void cancelAndFailure_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled: nothing written, nothing said") << true;
        QTest::newRow("folder missing: Ошибка") << false;
    }

    void cancelAndFailure() {
        QFETCH(bool, cancel);
        Host host;
        auto ds = prepare(host);
        QVERIFY(ds);
        QTemporaryDir dir;
        // The cancelled row answers with a null path; the other row points into a folder that does
        // not exist, so writing fails.
        host.scripted.answerFile(cancel ? QString() : dir.filePath(QStringLiteral("нет/долги.xlsx")));
        // The keyboard reaches the item too: it is the menu's only one.
        QVERIFY(rightClick(*host.grid, [](QMenu* menu) {
            // Down moves onto the first item, which in the grid's default menu is the export item,
            // and Return triggers it.
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }));
        QCOMPARE(host.scripted.fileRequests().size(), 1);
        // Neither outcome may leave a file or a folder behind in the directory.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        if (cancel) {
            QVERIFY(host.scripted.messages().isEmpty());
        } else {
            QCOMPARE(host.scripted.messages().size(), 1);
            QCOMPARE(host.scripted.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QVERIFY(host.scripted.takeLastMessage().text.contains(QStringLiteral("долги.xlsx")));
        }
    }
};

QTEST_MAIN(TestGridExport)
#include "test_grid_export.moc"
