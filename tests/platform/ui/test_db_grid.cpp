// Tests of the data grid: title sorting, selection keys, current row, footers, visibility, layouts.
#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "platform/report/grid_print_layout.h"
#include "platform/settings/ini_file.h"
#include "platform/ui/access_keys.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/grid_footer.h"
#include "platform/ui/grid_header.h"
#include "tests/support/dataset_values.h"
#include "tests/support/test_database.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <thread>

using ui::DbGrid;
using ui::FooterKind;
using ui::GridColumn;

namespace {

// The tables this test makes are its own, in the schema public: its sessions look there (a
// program's session looks in the catalog only and names the register's objects in full).
std::unique_ptr<db::Session> scratchSession(const testsupport::TestDatabase& db) {
    auto s = db.connect();
    // Tables these tests create without a schema, such as printed, land in public, and unqualified
    // names are looked up there.
    s->setParameter(QStringLiteral("search_path"), QStringLiteral("public"));
    return s;
}

// Three rows whose names sort differently from their keys; "note" is a column that is not sortable.
const QString kRows =
    QStringLiteral("select * from (values (1, 'В', 100.10::numeric, 'x', true), (2, 'А', 200.20, 'z', false),"
                   " (3, 'Б', 0.01, 'y', true)) as t(id, name, amount, note, flag)");

// Five columns, which the tests address by position: 0 id, 1 name (red text), 2 amount, 3 note
// (not sortable) and 4 flag (drawn as a check mark).
QVector<GridColumn> threeColumns() {
    GridColumn id(QStringLiteral("id"), QStringLiteral("Код"));
    GridColumn name(QStringLiteral("name"), QStringLiteral("Имя"));
    name.textColor = Qt::red;
    GridColumn amount(QStringLiteral("amount"), QStringLiteral("Сумма"));
    GridColumn note(QStringLiteral("note"), QStringLiteral("Примечание"));
    note.sortable = false;
    GridColumn flag(QStringLiteral("flag"), QStringLiteral("Флаг"));
    flag.checkMark = true;
    return {id, name, amount, note, flag};
}

// The id of each row in the data set's present order, so a sort can be checked by its keys.
QVariantList keysInOrder(const db::DataSet& ds) {
    QVariantList keys;
    for (int r = 0; r < ds.rowCount(); ++r)
        keys << ds.value(r, QStringLiteral("id"));
    return keys;
}

// Clicks the middle of the field's header section. The section's viewport position follows moved
// sections and horizontal scrolling, so the grid must already be shown and laid out.
void clickTitle(DbGrid& grid, const QString& field) {
    QHeaderView* h = grid.horizontalHeader();
    const int c = grid.columnOfField(field);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
}

// Clicks the centre of the row's first cell; pass Ctrl in modifiers to add the row to a multiple
// selection.
void clickRow(DbGrid& grid, int row, Qt::KeyboardModifiers modifiers = {}) {
    const QRect r = grid.visualRect(grid.model()->index(row, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, r.center());
}

// Counts the cells measured for their widths.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Counts every sizeHint call, the per-cell measure the grid makes when it widens columns to
    // their values.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++sizeHints;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint is const.
    mutable int sizeHints = 0;
};

} // namespace

// One test database and one session, opened in initTestCase, serve every test function; each test
// opens its own data sets on that session.
class TestDbGrid : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;

    // The key field is set before open; the selection keys, locate and the kept current record
    // rely on it.
    std::unique_ptr<db::DataSet> openRows(const QString& sql = kRows) {
        auto ds = std::make_unique<db::DataSet>(*m_session, sql);
        ds->setKeyField(QStringLiteral("id"));
        ds->open();
        return ds;
    }

    // The window is shown and exposed first because header sections, the viewport and the footer
    // only get their real geometry then.
    static void showGrid(DbGrid& grid) {
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

private slots:
    void initTestCase() {
        // With the Russian locale the decimal separator is a comma, so 100.10 is shown as
        // "100,10". Footers are compared against QLocale() for the same reason.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_session = scratchSession(*m_db);
    }
    // The session goes before the database it was connected from.
    void cleanupTestCase() {
        m_session.reset();
        m_db.reset();
    }

    // kRows pairs ids 1, 2, 3 with names В, А, Б, so ascending by name gives keys 2, 3, 1. Amounts
    // 100.10, 200.20, 0.01 descending give 2, 1, 3. Clicks alternate ascending and descending, and
    // note leaves the order as read.
    void titleClickSorts_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("sortText");
        QTest::addColumn<QVariantList>("keys");
        QTest::addColumn<Qt::SortOrder>("marker");
        QTest::newRow("first click ascending")
            << "name" << 1 << "name ASC" << QVariantList{2, 3, 1} << Qt::AscendingOrder;
        QTest::newRow("second click descending")
            << "name" << 2 << "name DESC" << QVariantList{1, 3, 2} << Qt::DescendingOrder;
        QTest::newRow("third click ascending again")
            << "name" << 3 << "name ASC" << QVariantList{2, 3, 1} << Qt::AscendingOrder;
        QTest::newRow("money column numerically")
            << "amount" << 2 << "amount DESC" << QVariantList{2, 1, 3} << Qt::DescendingOrder;
        QTest::newRow("not sortable: nothing")
            << "note" << 2 << "" << QVariantList{1, 2, 3} << Qt::AscendingOrder;
    }
    void titleClickSorts() {
        QFETCH(QString, field);
        QFETCH(int, clicks);
        QFETCH(QString, sortText);
        QFETCH(QVariantList, keys);
        QFETCH(Qt::SortOrder, marker);
        auto ds = openRows();
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(ds.get());
        showGrid(grid);
        // titleClicked fires on every click, including clicks on the title that is not sortable.
        QSignalSpy titles(&grid, &DbGrid::titleClicked);
        for (int i = 0; i < clicks; ++i)
            clickTitle(grid, field);
        QCOMPARE(titles.count(), clicks);
        QCOMPARE(ds->sortText(), sortText);
        QCOMPARE(keysInOrder(*ds), keys);
        const QHeaderView* h = grid.horizontalHeader();
        // Without a sort, the indicator section lies outside the sections (for example -1), so no
        // marker is drawn.
        if (sortText.isEmpty()) {
            QCOMPARE(grid.sortMarker(), QString());
            QVERIFY(h->sortIndicatorSection() < 0 || h->sortIndicatorSection() >= h->count());
        } else {
            QCOMPARE(grid.sortMarker(), sortText);
            QCOMPARE(h->sortIndicatorSection(), grid.columnOfField(field));
            QCOMPARE(h->sortIndicatorOrder(), marker);
        }
    }

    // A non-sortable title leaves an existing sort and its marker alone.
    void nonSortableKeepsSort() {
        auto ds = openRows();
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(ds.get());
        showGrid(grid);
        // The first click sorts name ascending; the click on note must change neither the sort
        // text nor the indicator.
        clickTitle(grid, QStringLiteral("name"));
        clickTitle(grid, QStringLiteral("note"));
        QCOMPARE(ds->sortText(), QStringLiteral("name ASC"));
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), grid.columnOfField(QStringLiteral("name")));
        QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    // The model is read without showing the grid, so the column definitions apply as soon as the
    // data set is set.
    void cellsShowColumnDefinitions() {
        auto ds = openRows();
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(ds.get());
        const QAbstractItemModel* m = grid.model();
        QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Имя"));
        QCOMPARE(m->data(m->index(0, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        QCOMPARE(m->data(m->index(0, 2)).toString(), QStringLiteral("100,10"));
        // The flag column gives a check state and no display text, so only the mark is drawn.
        QCOMPARE(m->data(m->index(0, 4), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(m->data(m->index(1, 4), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(m->data(m->index(0, 4)).toString(), QString());
        QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
    }

    // Without Ctrl, the second click replaces the selection, leaving key 3 of row 2. With Ctrl,
    // rows 0 and 2 are both selected: keys 1 and 3.
    void selectionKeys_data() {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QVariantList>("keys");
        QTest::newRow("single row") << false << QVariantList{3};
        QTest::newRow("several rows with Ctrl") << true << QVariantList{1, 3};
    }
    void selectionKeys() {
        QFETCH(bool, multi);
        QFETCH(QVariantList, keys);
        auto ds = openRows();
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setMultiSelect(multi);
        grid.setDataSet(ds.get());
        showGrid(grid);
        clickRow(grid, 0);
        clickRow(grid, 2, multi ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(grid.selectedKeys(), keys);
        // The data set's current row follows the last click in both modes.
        QCOMPARE(ds->currentRow(), 2);
        grid.clearSelection();
        QVERIFY(grid.selectedKeys().isEmpty());
    }

    // The grid follows the data set and the data set follows the grid, also after sorting.
    void currentRowBothWays() {
        auto ds = openRows();
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(ds.get());
        showGrid(grid);
        QCOMPARE(grid.currentIndex().row(), 0);
        // Moving the data set moves the grid: id 3 is in row 2 of the unsorted rows.
        QVERIFY(ds->locate(QStringLiteral("id"), 3));
        QCOMPARE(grid.currentIndex().row(), 2);
        clickRow(grid, 1);
        QCOMPARE(ds->currentRow(), 1);
        clickTitle(grid, QStringLiteral("name")); // А, Б, В: key 2 is now first
        // The current record, key 2, is kept through the sort and now sits in row 0.
        QCOMPARE(ds->currentRow(), 0);
        QCOMPARE(grid.currentIndex().row(), 0);
        grid.setFocus();
        // Down goes to row 1 of the sorted rows, which holds Б, key 3.
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(ds->value(ds->currentRow(), QStringLiteral("id")).toInt(), 3);
        QSignalSpy enter(&grid, &DbGrid::enterPressed);
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(enter.count(), 1);
        // A closed data set leaves the grid with no current cell.
        ds->close();
        QVERIFY(!grid.currentIndex().isValid());
    }

    // Amounts 0.10 + 0.20 + 1234.05 make the sum 1234.35; the count footer shows 3 rows.
    void footers() {
        m_session->exec(
            QStringLiteral("create temp table pay(id int primary key, amount numeric(12,2), n int)"));
        m_session->exec(
            QStringLiteral("insert into pay values (1, 0.10, 5), (2, 0.20, 7), (3, 1234.05, -2)"));
        auto ds = openRows(QStringLiteral("select * from pay order by id"));
        DbGrid grid;
        grid.setColumns({GridColumn(QStringLiteral("id"), QStringLiteral("Код")),
                         GridColumn(QStringLiteral("amount"), QStringLiteral("Сумма")),
                         GridColumn(QStringLiteral("n"), QStringLiteral("Число"))});
        grid.setDataSet(ds.get());
        grid.setFooter(QStringLiteral("id"), FooterKind::Text, QStringLiteral("Итого:"));
        grid.setFooter(QStringLiteral("amount"), FooterKind::Sum);
        grid.setFooter(QStringLiteral("n"), FooterKind::Count);
        showGrid(grid);
        QCOMPARE(grid.footerText(QStringLiteral("id")), QStringLiteral("Итого:"));
        QCOMPARE(grid.footerText(QStringLiteral("amount")), QLocale().toString(1234.35, 'f', 2));
        QCOMPARE(grid.footerText(QStringLiteral("n")), QStringLiteral("3"));
        // The footer row lies between the rows and the bottom edge.
        const auto* footer = grid.findChild<ui::GridFooter*>();
        QVERIFY(footer && footer->isVisible());
        // The footer starts just under the viewport; a QRect's bottom is its last pixel, hence the
        // +1.
        QCOMPARE(footer->geometry().top(), grid.viewport()->geometry().bottom() + 1);
        QCOMPARE(footer->texts(),
                 (QStringList{QStringLiteral("Итого:"), grid.footerText(QStringLiteral("amount")), "3"}));

        // After refresh the added row is in both footers: the sum becomes 1234.36 and the count 4.
        // Switching n to Sum then gives 5 + 7 − 2 + 1 = 11.
        m_session->exec(QStringLiteral("insert into pay values (4, 0.01, 1)"));
        ds->refresh();
        QCOMPARE(grid.footerText(QStringLiteral("amount")), QLocale().toString(1234.36, 'f', 2));
        QCOMPARE(grid.footerText(QStringLiteral("n")), QStringLiteral("4"));
        grid.setFooter(QStringLiteral("n"), FooterKind::Sum);
        QCOMPARE(grid.footerText(QStringLiteral("n")), QStringLiteral("11"));
        // Closing the data set empties every footer.
        ds->close();
        QCOMPARE(grid.footerText(QStringLiteral("amount")), QString());
        QCOMPARE(grid.footerText(QStringLiteral("n")), QString());
        m_session->exec(QStringLiteral("drop table pay"));
    }

    // A sum footer adds the kopecks each cell shows, exactly: beyond what a double holds, over
    // unrounded values, and over a double precision column whatever form the server writes it in.
    void footerSumsShownKopecks_data() {
        // Worked rows: 45035996273704.97 + 45035996273704.96 = 9007199254740993 kopecks, one more
        // than 2^53. Each 0.005 shows as 0,01 and −0.004 as 0,00, so the sum is 2 kopecks, where
        // the raw total 0.006 would give 1. The null is skipped, so −250.75 + 100.00 is −15075.
        // The server writes 1e15 in exponent form, and 1e15 + 0.5 is 100000000000000050 kopecks.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("values"); // SQL values
        QTest::addColumn<qint64>("kopecks");
        QTest::newRow("beyond a double's 53 bits")
            << "numeric"
            << "(45035996273704.97), (45035996273704.96)" << qint64(9007199254740993);
        QTest::newRow("unrounded values, as shown") << "numeric"
                                                    << "(0.005), (0.005), (-0.004)" << qint64(2);
        QTest::newRow("negative") << "numeric(12,2)"
                                  << "(-250.75), (100.00), (null)" << qint64(-15075);
        QTest::newRow("double precision in exponent form") << "double precision"
                                                           << "(1e15), (0.5)" << qint64(100000000000000050);
    }
    void footerSumsShownKopecks() {
        QFETCH(QString, type);
        QFETCH(QString, values);
        QFETCH(qint64, kopecks);
        // Every data row creates sums on the same session, and a temp table lasts until the
        // session ends, so any earlier one is dropped first.
        m_session->exec(QStringLiteral("drop table if exists sums"));
        m_session->exec(QStringLiteral("create temp table sums(amount %1)").arg(type));
        m_session->exec(QStringLiteral("insert into sums values %1").arg(values));
        auto ds = openRows(QStringLiteral("select * from sums"));
        DbGrid grid;
        grid.setColumns({GridColumn(QStringLiteral("amount"), QStringLiteral("Сумма"))});
        grid.setDataSet(ds.get());
        grid.setFooter(QStringLiteral("amount"), FooterKind::Sum);
        // The expected text goes through Money's own locale formatting, so only the kopeck total
        // is being compared.
        QCOMPARE(grid.footerText(QStringLiteral("amount")),
                 money::Money::fromKopecks(kopecks).toLocaleString());
    }

    // textToKopecks reads the server's text: 0.285 is 28.5 kopecks, which rounds half away from
    // zero to 29 (−29 for the negative), and 1.5e2 is 150, so 15000.
    void kopecksFromText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("kopecks");
        QTest::newRow("two decimals") << QByteArray("1234.05") << qint64(123405);
        QTest::newRow("one decimal") << QByteArray("0.1") << qint64(10);
        QTest::newRow("whole") << QByteArray("250") << qint64(25000);
        QTest::newRow("negative") << QByteArray("-12.34") << qint64(-1234);
        QTest::newRow("third decimal rounds up") << QByteArray("0.285") << qint64(29);
        QTest::newRow("negative rounds away from zero") << QByteArray("-0.285") << qint64(-29);
        QTest::newRow("exponent") << QByteArray("1.5e2") << qint64(15000);
    }
    void kopecksFromText() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, kopecks);
        QCOMPARE(ui::GridFooter::textToKopecks(text), kopecks);
    }

    void visibilityByField() {
        auto ds = openRows();
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(ds.get());
        // Field names are matched ignoring case, so "NOTE" hides the note column.
        grid.setColumnVisible(QStringLiteral("NOTE"), false);
        QVERIFY(!grid.isColumnVisible(QStringLiteral("note")));
        QVERIFY(grid.isColumnHidden(grid.columnOfField(QStringLiteral("note"))));
        QVERIFY(grid.isColumnVisible(QStringLiteral("name")));
        // After this call, name and the other columns must still behave as before.
        grid.setColumnVisible(QStringLiteral("missing"), false); // no such column: nothing happens
        // Visibility survives a re-read of the rows.
        ds->refresh();
        QVERIFY(!grid.isColumnVisible(QStringLiteral("note")));
        grid.setColumnVisible(QStringLiteral("note"), true);
        QVERIFY(grid.isColumnVisible(QStringLiteral("note")));
    }

    void fitToWidth() {
        auto ds = openRows();
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(ds.get());
        grid.setFitToWidth(true);
        // Widths given before the grid is shown keep their proportions.
        const int widths[] = {60, 300, 100, 60, 40};
        for (int c = 0; c < 5; ++c)
            grid.setFieldWidth(grid.fieldAt(c), widths[c]);
        showGrid(grid);
        const double ratio =
            double(grid.fieldWidth(QStringLiteral("name"))) / grid.fieldWidth(QStringLiteral("id"));
        QVERIFY2(qAbs(ratio - 5.0) < 0.1, qPrintable(QString::number(ratio)));
        const auto total = [&] {
            int sum = 0;
            for (int c = 0; c < grid.horizontalHeader()->count(); ++c)
                sum += grid.isColumnHidden(c) ? 0 : grid.columnWidth(c);
            return sum;
        };
        // Hidden columns count as zero, so the visible widths must fill the viewport exactly:
        // after showing, after a resize and after hiding a column.
        QCOMPARE(total(), grid.viewport()->width());
        grid.resize(900, 300);
        QCOMPARE(total(), grid.viewport()->width());
        grid.setColumnVisible(QStringLiteral("amount"), false);
        QCOMPARE(total(), grid.viewport()->width());
    }

    // Columns without a width are as wide as their titles; fitted into a grid too narrow for the
    // titles, no column gets narrower than its title needs on two lines and the grid scrolls;
    // with room to spare, the columns fill the width again.
    void fitToWidthKeepsTitlesWhole() {
        auto ds = openRows();
        DbGrid grid;
        QVector<GridColumn> columns = threeColumns();
        columns[1].title = QStringLiteral("Наименование понижающего коэффициента");
        columns[3].title = QStringLiteral("Отключенные");
        grid.setColumns(columns);
        grid.setDataSet(ds.get());
        // The grid's horizontal header is a GridHeader, which reports fitting widths and the lines
        // each title is shown on.
        auto* header = static_cast<ui::GridHeader*>(grid.horizontalHeader());
        for (int c = 0; c < header->count(); ++c)
            QVERIFY(header->sectionSize(c) >= header->fittingWidth(c));
        grid.setFitToWidth(true);
        grid.resize(200, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // At 200 pixels the titles do not fit, so the header is longer than the viewport and the
        // scroll bar appears instead of columns shrinking below fittingWidth.
        QVERIFY(header->length() > grid.viewport()->width());
        QVERIFY(grid.horizontalScrollBar()->isVisible());
        for (int c = 0; c < header->count(); ++c) {
            QVERIFY(header->sectionSize(c) >= header->fittingWidth(c));
            // Joining the shown lines with spaces gives the whole title back, so a title is broken
            // at words and never cut.
            QCOMPARE(header->shownLines(c).join(' '), header->title(c));
        }
        QCOMPARE(header->shownLines(1).size(), 2); // wrapped, not shortened
        QCOMPARE(header->lineCount(), 2);
        QVERIFY(header->height() >= 2 * header->fontMetrics().height());

        grid.resize(2000, 300);
        // QTRY because the grid refits after the resize through the event loop, not within
        // resize().
        QTRY_COMPARE(header->length(), grid.viewport()->width());
        QCOMPARE(header->lineCount(), 1); // every title fits on one line now
        QTRY_VERIFY(header->height() < 2 * header->fontMetrics().height());
    }

    // Amounts always, and names where there is room, are as wide as their widest value; a
    // column of neither stays at its title's width.
    void wholeValues_data() {
        // "whole" is cast to GridColumn::Whole for the name column, while the amount column is
        // always Whole::Always. At 420 pixels the titles fit but the long name does not, so the
        // name gives way.
        QTest::addColumn<bool>("fit");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("whole"); // GridColumn::Whole of the name column
        QTest::addColumn<bool>("nameWhole");
        QTest::newRow("fitted, narrow: amounts whole, the grid scrolls") << true << 200 << 1 << true;
        QTest::newRow("fitted, room for the name") << true << 1200 << 1 << true;
        QTest::newRow("fitted, room for the titles only: the name gives way") << true << 420 << 1 << false;
        QTest::newRow("not fitted: widened to the values") << false << 300 << 1 << true;
        QTest::newRow("name of no whole width") << true << 1200 << 0 << false;
    }
    void wholeValues() {
        QFETCH(bool, fit);
        QFETCH(int, width);
        QFETCH(int, whole);
        QFETCH(bool, nameWhole);
        // One row: a long name and 1234567.89, shown as "1 234 567,89".
        auto ds = openRows(QStringLiteral("select * from (values (1, 'КОНСТАНТИНОПОЛЬСКИЙ КОНСТАНТИН "
                                          "КОНСТАНТИНОВИЧ', 1234567.89::numeric, 'x', "
                                          "true)) as t(id, name, amount, note, flag)"));
        DbGrid grid;
        QVector<GridColumn> columns = threeColumns();
        columns[1].wholeValues = GridColumn::Whole(whole);
        columns[2].wholeValues = GridColumn::Whole::Always;
        grid.setColumns(columns);
        grid.setDataSet(ds.get());
        grid.setFitToWidth(fit);
        grid.resize(width, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The width a value needs: its display text, formatted by the cell's delegate in the
        // grid's locale, plus the focus-frame margin plus one pixel on each side.
        const auto needed = [&](const QString& field) {
            const QModelIndex index = grid.model()->index(0, grid.columnOfField(field));
            const auto* delegate = qobject_cast<QStyledItemDelegate*>(grid.itemDelegateForIndex(index));
            const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
            return grid.fontMetrics().horizontalAdvance(delegate->displayText(index.data(), grid.locale())) +
                   margin;
        };
        QVERIFY2(grid.fieldWidth(QStringLiteral("amount")) >= needed(QStringLiteral("amount")),
                 qPrintable(QString::number(grid.fieldWidth(QStringLiteral("amount")))));
        QCOMPARE(grid.fieldWidth(QStringLiteral("name")) >= needed(QStringLiteral("name")), nameWhole);
        // From 420 pixels up, the fitted header fills the viewport exactly; at 200 the whole
        // amount alone makes the grid scroll.
        if (fit && width >= 420)
            QCOMPARE(grid.horizontalHeader()->length(), grid.viewport()->width());

        // Rows with a larger amount widen the column again.
        ds->setSelectSql(QStringLiteral("select * from (values (1, 'А', 98765432101.23::numeric, 'x', true)) "
                                        "as t(id, name, amount, note, flag)"));
        // Reopening with another statement measures anew: 98765432101.23 is wider than the amount
        // before.
        ds->open();
        QVERIFY(grid.fieldWidth(QStringLiteral("amount")) >= needed(QStringLiteral("amount")));
    }

    // The context menu's items, the window's and "Экспорт в Excel", each have an access key of
    // their own.
    void contextMenuHasAccessKeys() {
        // Three actions of the window plus the export item the grid adds itself make the four
        // items counted.
        auto ds = openRows();
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(ds.get());
        grid.setContextMenuPolicy(Qt::ActionsContextMenu);
        grid.addAction(new QAction(QStringLiteral("Редактировать"), &grid));
        grid.addAction(new QAction(QStringLiteral("Печать"), &grid));
        grid.addAction(new QAction(QStringLiteral("Экспорт"), &grid)); // takes the "Э" first
        showGrid(grid);
        QStringList texts;
        // The zero timer runs once the menu's own loop turns. It reads the open popup and closes
        // it with Escape, which lets sendEvent return.
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    texts << a->text();
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        const QPoint at = grid.visualRect(grid.model()->index(0, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, grid.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid.viewport(), &event);
        QCOMPARE(texts.size(), 4);
        QSet<QChar> keys;
        for (const QString& t : std::as_const(texts)) {
            // mnemonic() gives the Alt+letter sequence of the & marker. The letters go into a set,
            // so a letter used twice fails on the second text.
            const QKeySequence key = QKeySequence::mnemonic(t);
            QVERIFY2(!key.isEmpty(), qPrintable(t));
            const QChar letter(char16_t(key[0].key()));
            QVERIFY2(!keys.contains(letter), qPrintable(t));
            keys.insert(letter);
        }
        // Because Экспорт takes Э first, the grid's item must carry some other letter;
        // withoutAccessKey strips the & so the text can be compared.
        QVERIFY(ui::withoutAccessKey(texts.last()) == QStringLiteral("Экспорт в Excel"));
    }

    void layoutRoundTrip_data() {
        QTest::addColumn<bool>("restoreSortMarker");
        QTest::newRow("sort marker not restored") << false;
        QTest::newRow("sort marker restored") << true;
    }
    void layoutRoundTrip() {
        QFETCH(bool, restoreSortMarker);
        QTemporaryDir dir;
        settings::IniFile ini(dir.filePath(QStringLiteral("dat.ini")));
        // A key the grid does not write. Its absence after saving shows that saveLayout rewrites
        // the whole section.
        ini.writeString(QStringLiteral("Form2DBGridEh1"), QStringLiteral("stale"), QStringLiteral("0,10,1"));
        auto ds = openRows();
        {
            DbGrid grid;
            grid.setColumns(threeColumns());
            grid.setDataSet(ds.get());
            showGrid(grid);
            QHeaderView* h = grid.horizontalHeader();
            // Moves amount to visual position 0, giving the visual order amount, id, name, note,
            // flag.
            h->moveSection(h->visualIndex(grid.columnOfField(QStringLiteral("amount"))), 0);
            grid.setFieldWidth(QStringLiteral("name"), 173);
            grid.setFieldWidth(QStringLiteral("note"), 91);
            grid.setColumnVisible(QStringLiteral("note"), false);
            clickTitle(grid, QStringLiteral("name"));
            // A second click on the same title turns the sort to name DESC, which is what gets
            // saved.
            clickTitle(grid, QStringLiteral("name"));
            grid.saveLayout(ini, QStringLiteral("Form2DBGridEh1"));
        }
        QVERIFY(!ini.valueExists(QStringLiteral("Form2DBGridEh1"), QStringLiteral("stale")));
        QCOMPARE(ini.readString(QStringLiteral("Form2DBGridEh1"), QStringLiteral("SortMarker")),
                 QStringLiteral("name DESC"));

        // A new data set and grid read the layout back; restoreLayout runs before the grid is
        // shown.
        auto fresh = openRows();
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(fresh.get());
        grid.restoreLayout(ini, QStringLiteral("Form2DBGridEh1"), restoreSortMarker);
        showGrid(grid);
        const QHeaderView* h = grid.horizontalHeader();
        QCOMPARE(h->logicalIndex(0), grid.columnOfField(QStringLiteral("amount")));
        QCOMPARE(h->logicalIndex(1), grid.columnOfField(QStringLiteral("id")));
        QCOMPARE(grid.fieldWidth(QStringLiteral("name")), 173);
        QVERIFY(!grid.isColumnVisible(QStringLiteral("note")));
        // The hidden column keeps its width for when it is shown again.
        grid.setColumnVisible(QStringLiteral("note"), true);
        QCOMPARE(grid.fieldWidth(QStringLiteral("note")), 91);
        // When the saved sort is applied, name descending orders В, Б, А, that is keys 1, 3, 2.
        if (restoreSortMarker) {
            QCOMPARE(fresh->sortText(), QStringLiteral("name DESC"));
            QCOMPARE(keysInOrder(*fresh), (QVariantList{1, 3, 2}));
            QCOMPARE(grid.sortMarker(), QStringLiteral("name DESC"));
        } else {
            QCOMPARE(fresh->sortText(), QString());
            QCOMPARE(grid.sortMarker(), QString());
        }
    }

    // A list's saved layout and sort restored and its columns shown one by one, as a list window
    // opens: the values are measured once after the sort, on the rows in view, neither per column
    // shown nor over the list. A longer value scrolled into view still widens its column.
    void wholeValuesMeasuredOncePerReset() {
        // 20000 rows; only the last one by id, g = 20000, holds the long name, and every other
        // name is short ("Ж" and a number).
        constexpr int kRows = 20000;
        const QString sql =
            QStringLiteral("select g as id, case when g = %1 then 'КОНСТАНТИНОПОЛЬСКИЙ КОНСТАНТИН "
                           "КОНСТАНТИНОВИЧ' else 'Ж' || g end as name, g::numeric / 100 as amount, "
                           "'x' || g as note, g % 2 = 0 as flag from generate_series(1, %1) g order by g")
                .arg(kRows);
        QVector<GridColumn> columns = threeColumns();
        for (GridColumn& c : columns)
            c.wholeValues = GridColumn::Whole::Always;
        // The counting delegate is installed before showing, so it sees every measure; the caller
        // resets its count where it wants counting to start.
        const auto makeGrid = [&](DbGrid& grid, db::DataSet* list) {
            grid.setColumns(columns);
            grid.setDataSet(list);
            grid.setFitToWidth(true);
            auto* measured = new CountingDelegate(&grid);
            grid.setItemDelegate(measured);
            showGrid(grid);
            return measured;
        };
        const int nameColumn = 1; // "name"
        QTemporaryDir dir;
        settings::IniFile ini(dir.filePath(QStringLiteral("dat.ini")));
        {
            // The first grid saves a layout with id descending and note hidden, as a list window
            // saves one on closing.
            auto ds = openRows(sql);
            DbGrid grid;
            makeGrid(grid, ds.get());
            clickTitle(grid, QStringLiteral("id"));
            clickTitle(grid, QStringLiteral("id"));
            grid.setColumnVisible(QStringLiteral("note"), false);
            grid.saveLayout(ini, QStringLiteral("Grid"));
        }
        auto ds = openRows(sql);
        DbGrid grid;
        CountingDelegate* measured = makeGrid(grid, ds.get());
        // Only what happens from here on is counted: restoring the sort and layout and showing the
        // columns one by one.
        measured->sizeHints = 0;
        grid.restoreLayout(ini, QStringLiteral("Grid"), true);
        for (const GridColumn& c : std::as_const(columns))
            grid.setColumnVisible(c.field, c.field != QLatin1String("amount"));
        QCOMPARE(ds->sortText(), QStringLiteral("id DESC"));
        QVERIFY(!grid.isColumnVisible(QStringLiteral("amount")) &&
                grid.isColumnVisible(QStringLiteral("note")));
        // Rows that fit in the viewport, plus one for a row shown in part.
        const int inView = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize() + 1;
        // The rows of a screen (at least 50) once per column, for the one sort.
        QVERIFY2(measured->sizeHints <= qMax(inView, 50) * int(columns.size()),
                 qPrintable(QString::number(measured->sizeHints)));
        // The current row kept its record, now the last: the first row, the long name, comes
        // into view with Ctrl+Home.
        const QString longName = grid.model()->index(0, nameColumn).data().toString();
        QVERIFY(longName.startsWith(QStringLiteral("КОНСТ")));
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(ds->currentRow(), 0);
        QVERIFY(grid.columnWidth(nameColumn) >= grid.fontMetrics().horizontalAdvance(longName));

        // In the statement's order the long name is the last row, out of view until the grid
        // scrolls to it.
        auto unsorted = openRows(sql);
        DbGrid other;
        makeGrid(other, unsorted.get());
        QVERIFY(other.columnWidth(nameColumn) < other.fontMetrics().horizontalAdvance(longName));
        other.setFocus();
        QTest::keyClick(&other, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(unsorted->currentRow(), kRows - 1);
        QVERIFY(other.columnWidth(nameColumn) >= other.fontMetrics().horizontalAdvance(longName));
    }

    // "Отмена" while a list is sorted (its rows read and sorted by the long-work runner): the rows
    // keep their order and the header its marker, whether the sort was a title click or the saved
    // sort restored; a saved sort not applied so stays saved for the next opening.
    void cancelledSortKeepsOrderAndSavedSort() {
        // One row more than kRowsSortedAtOnce, so that a sort of these rows goes through the
        // long-work runner.
        const QString sql =
            QStringLiteral("select g as id, 'Ж' || g as name, 1::numeric as amount, 'x' as note, "
                           "true as flag from generate_series(1, %1) g order by g")
                .arg(db::DataSet::kRowsSortedAtOnce + 1);
        QTemporaryDir dir;
        settings::IniFile ini(dir.filePath(QStringLiteral("dat.ini")));
        // The saved sort waiting in the file before the grid restores it.
        ini.writeString(QStringLiteral("Grid"), QStringLiteral("SortMarker"), QStringLiteral("id DESC"));
        auto ds = openRows(sql);
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(ds.get());
        showGrid(grid);
        // Every long work cancelled, as "Отмена" at once would.
        db::DataSet::setLongWorkRunner([](const db::DataSet::LongWork&) { return false; });
        grid.restoreLayout(ini, QStringLiteral("Grid"), true);
        QCOMPARE(ds->sortText(), QString());
        QCOMPARE(ds->value(0, QStringLiteral("id")).toLongLong(), 1);
        // -1: the header shows no sort marker.
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), -1);
        clickTitle(grid, QStringLiteral("name"));
        QCOMPARE(ds->sortText(), QString());
        QCOMPARE(ds->value(0, QStringLiteral("id")).toLongLong(), 1);
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), -1);
        db::DataSet::setLongWorkRunner(nullptr);
        // The cancelled restore applied nothing, so saving keeps the id DESC that was saved
        // before.
        grid.saveLayout(ini, QStringLiteral("Grid"));
        QCOMPARE(ini.readString(QStringLiteral("Grid"), QStringLiteral("SortMarker")),
                 QStringLiteral("id DESC"));

        // A sort the operator then makes is the one saved.
        clickTitle(grid, QStringLiteral("name"));
        QCOMPARE(ds->sortText(), QStringLiteral("name ASC"));
        grid.saveLayout(ini, QStringLiteral("Grid"));
        QCOMPARE(ini.readString(QStringLiteral("Grid"), QStringLiteral("SortMarker")),
                 QStringLiteral("name ASC"));
    }

    // Ctrl+F over many rows looks at them on a worker: the event loop turns meanwhile, and the row
    // found is the first after the current one whose shown text begins with what was typed.
    void findOverManyRowsOnAWorker() {
        // Amounts are g/100 in the Russian locale, so "599,99" is the text of g = 59999, in row
        // 59998. The search starts after row 0 and the amount column becomes current.
        constexpr int kRows = 60000;
        auto ds =
            openRows(QStringLiteral("select g as id, 'N' || g as name, g::numeric / 100 as amount, "
                                    "'x' as note, true as flag from generate_series(1, %1) g order by g")
                         .arg(kRows));
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(ds.get());
        showGrid(grid);
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
        auto* text = grid.findChild<QLineEdit*>(QStringLiteral("FindText"));
        QVERIFY(text);
        QTest::keyClicks(text, QStringLiteral("599,99"));
        int turns = 0;
        QTimer turn;
        // A zero timer counts loop turns. The Return click comes back only after the row is found,
        // so turns shows the loop kept turning during the search.
        connect(&turn, &QTimer::timeout, this, [&turns] { ++turns; });
        turn.start(0);
        QTest::keyClick(text, Qt::Key_Return);
        turn.stop();
        QCOMPARE(ds->currentRow(), 59998);
        QCOMPARE(grid.currentIndex().column(), grid.columnOfField(QStringLiteral("amount")));
        QVERIFY2(turns > 0, "the rows were looked at on the GUI thread");
        // The search goes round from the top; a text no row shows is not found.
        text->clear();
        // Lowercase "n1" finds "N1", so case is ignored. From row 59998 no later name begins with
        // it, so the search goes round to row 0.
        QTest::keyClicks(text, QStringLiteral("n1"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(ds->currentRow(), 0);
        text->clear();
        // The current row stays where it was, and the status label says so.
        QTest::keyClicks(text, QStringLiteral("zz"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(ds->currentRow(), 0);
        QCOMPARE(grid.findChild<QLabel*>(QStringLiteral("FindStatus"))->text(), QStringLiteral("Не найдено"));
    }

    // A missing section or one written for other columns leaves the designed layout.
    void restoreMissingSection() {
        QTemporaryDir dir;
        settings::IniFile ini(dir.filePath(QStringLiteral("dat.ini")));
        // A field the columns do not have, and a value that does not parse for a field they do
        // have.
        ini.writeString(QStringLiteral("Other"), QStringLiteral("unknown"), QStringLiteral("0,50,0"));
        ini.writeString(QStringLiteral("Other"), QStringLiteral("name"), QStringLiteral("garbage"));
        auto ds = openRows();
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(ds.get());
        grid.restoreLayout(ini, QStringLiteral("Missing"), true);
        grid.restoreLayout(ini, QStringLiteral("Other"), true);
        // Columns still in designed order, with none hidden.
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(grid.horizontalHeader()->logicalIndex(c), c);
            QVERIFY(!grid.isColumnHidden(c));
        }
    }

    // Without defined columns every field is shown; a large data set opens and totals.
    void allFieldsAndManyRows() {
        // No columns are set, so the model takes both fields of the statement.
        auto ds = openRows(
            QStringLiteral("select g as id, g::numeric / 100 as amount from generate_series(1, 100000) g"));
        DbGrid grid;
        grid.setDataSet(ds.get());
        QCOMPARE(grid.model()->columnCount(), 2);
        QCOMPARE(grid.model()->rowCount(), 100000);
        grid.setColumns({GridColumn(QStringLiteral("id"), QStringLiteral("Код")),
                         GridColumn(QStringLiteral("amount"), QStringLiteral("Сумма"))});
        grid.setFooter(QStringLiteral("id"), FooterKind::Count);
        grid.setFooter(QStringLiteral("amount"), FooterKind::Sum);
        showGrid(grid);
        QCOMPARE(grid.footerText(QStringLiteral("id")), QStringLiteral("100000"));
        // The sum of g/100 for g = 1 to 100000 is 100000 · 100001 / 2 / 100 = 50000500.
        QCOMPARE(grid.footerText(QStringLiteral("amount")), QLocale().toString(50000500.0, 'f', 2));
        QVERIFY(ds->locate(QStringLiteral("id"), 99999));
        // Row 99998 of the grid holds id 99999.
        QCOMPARE(grid.currentIndex().row(), 99998);
    }

    // A list read first screen first: it opens on its first page with the footers waiting;
    // Ctrl+End, pressed until the list ends, brings every row exactly once in the statement's
    // order and then the footers; a title click sorts all of them and a row of a later page is
    // found before it was read.
    void firstScreenFirst() {
        // Names run from Ж5000 down to Ж1 as id rises, so "Ж1" is the last row, id 5000. The
        // amounts add up to 5000 × 1.01 = 5050.
        const QString sql = QStringLiteral("select g as id, 'Ж' || (5001 - g) as name, 1.01::numeric as "
                                           "amount from generate_series(1, 5000) g "
                                           "order by g");
        db::DataSet list(*m_session, sql);
        list.setKeyField(QStringLiteral("id"));
        list.setPageRows(db::kListPageRows);
        list.open();
        QVERIFY(testsupport::firstPageTaken(list));
        QCOMPARE(list.rowCount(), db::kListPageRows);
        QVERIFY(!list.isComplete());
        DbGrid grid;
        grid.setColumns({GridColumn(QStringLiteral("id"), QStringLiteral("Код")),
                         GridColumn(QStringLiteral("name"), QStringLiteral("Имя")),
                         GridColumn(QStringLiteral("amount"), QStringLiteral("Сумма"))});
        grid.setDataSet(&list);
        grid.setFooter(QStringLiteral("id"), FooterKind::Count);
        grid.setFooter(QStringLiteral("amount"), FooterKind::Sum);
        // The count footer stays empty while only the first page is read.
        QCOMPARE(grid.footerText(QStringLiteral("id")), QString());
        showGrid(grid);
        grid.setFocus();
        // Each Ctrl+End reads more of the list. The bound allows one press per page plus two, so
        // an incomplete read fails the check below instead of looping forever.
        for (int presses = 0; !list.isComplete() && presses < 5000 / db::kListPageRows + 2; ++presses)
            QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(list.isComplete());
        QCOMPARE(grid.model()->rowCount(), 5000);
        QVariantList expected;
        for (int id = 1; id <= 5000; ++id)
            expected << qint64(id);
        QCOMPARE(keysInOrder(list), expected);
        QCOMPARE(grid.footerText(QStringLiteral("id")), QStringLiteral("5000"));
        QCOMPARE(grid.footerText(QStringLiteral("amount")), QLocale().toString(5050.0, 'f', 2));

        // Sorting the complete list puts id 5000 first and id 1 last, with no row lost.
        clickTitle(grid, QStringLiteral("id"));
        clickTitle(grid, QStringLiteral("id")); // descending
        QCOMPARE(list.rowCount(), 5000);
        QCOMPARE(list.value(0, QStringLiteral("id")).toLongLong(), 5000);
        QCOMPARE(list.value(4999, QStringLiteral("id")).toLongLong(), 1);

        // With only its first page read, locate keeps reading until it finds "Ж1" in the last row.
        // The failed search for "Ж0" leaves the whole list read.
        db::DataSet fresh(*m_session, sql);
        fresh.setPageRows(db::kListPageRows);
        fresh.open();
        QVERIFY(fresh.locate(QStringLiteral("name"), QStringLiteral("Ж1")));
        QCOMPARE(fresh.fieldValue(QStringLiteral("id")).toLongLong(), 5000);
        QVERIFY(!fresh.locate(QStringLiteral("name"), QStringLiteral("Ж0")));
        QVERIFY(fresh.isComplete());
    }

    // The printout is a snapshot taken when it is asked for: every row of a list read page by
    // page, the shown columns in their on-screen order without the hidden one, texts and check
    // marks as the grid shows them. What the data set does afterwards (a row read again, another
    // sort, closing) does not reach it, and it is laid out on another thread as the preview does.
    void printoutIsASnapshot() {
        // 700 rows: "Имя g", an amount of g + 0.5, a note of "секрет" and flag true for even g.
        // None of the notes may appear in the printout.
        m_session->exec(
            QStringLiteral("create table printed (id int primary key, name text, amount numeric(12,2), "
                           "note text, flag boolean)"));
        m_session->exec(
            QStringLiteral("insert into printed select g, 'Имя ' || g, g + 0.5, 'секрет', g % 2 = 0 "
                           "from generate_series(1, 700) g"));
        db::DataSet list(*m_session, QStringLiteral("select * from printed order by id"));
        list.setKeyField(QStringLiteral("id"));
        list.setPageRows(db::kListPageRows);
        list.open();
        QVERIFY(testsupport::firstPageTaken(list));
        DbGrid grid;
        grid.setColumns(threeColumns());
        grid.setDataSet(&list);
        // Before any move logical and visual indexes match, so section 2, amount, becomes the
        // first shown.
        grid.horizontalHeader()->moveSection(2, 0); // "Сумма" first
        grid.setColumnVisible(QStringLiteral("note"), false);
        // Row 0's amount as the grid shows it, 1.50, which is 150 kopecks.
        const QString shownAmount = grid.model()->index(0, 2).data().toString();

        // Taking the description reads the list's remaining pages, so all 700 rows are in it.
        const report::GridPrintDescription d = grid.printDescription();
        QVERIFY(list.isComplete());
        QCOMPARE(d.rowCount, 700);
        QStringList titles;
        for (const report::GridPrintColumn& c : d.columns)
            titles << c.title;
        QCOMPARE(titles, QStringList({"Сумма", "Код", "Имя", "Флаг"}));
        QCOMPARE(d.columns[0].alignment, Qt::AlignRight);
        QCOMPARE(d.cellText(0, 0), shownAmount);
        QCOMPARE(d.cellText(0, 0), money::Money::fromKopecks(150).toLocaleString());
        // Print column 3 is the flag: row 0 (id 1, false) prints nothing, and row 1 (id 2, true)
        // prints kCheckedText.
        QCOMPARE(d.cellText(0, 3), QString());
        QCOMPARE(d.cellText(1, 3), report::GridPrintDescription::kCheckedText);

        // Everything after the snapshot changes the data set: the row is read again, the sort
        // changes and the list is closed. None of it may reach d.
        m_session->exec(QStringLiteral("update printed set name = 'ДРУГОЕ' where id = 1"));
        list.refreshRows({1});
        QCOMPARE(list.value(0, QStringLiteral("name")).toString(), QStringLiteral("ДРУГОЕ"));
        list.setSortText(QStringLiteral("id DESC"));
        list.close();

        const report::GridPrintLayout layout(d);
        QStringList printed;
        // The pages are laid out on a separate thread and only read there; join() comes before the
        // checks, so the list is not touched by two threads at once.
        std::thread worker([&layout, &printed] {
            for (const int page : {0, layout.pageCount() - 1})
                for (const report::DisplayItem& item : layout.page(page).items)
                    printed << item.text;
        });
        worker.join();
        QVERIFY(printed.contains(QStringLiteral("Имя 1")));
        QVERIFY(!printed.contains(QStringLiteral("ДРУГОЕ")));
        // "700" is the last row's id, found on the last page.
        QVERIFY(printed.contains(QStringLiteral("700")));
        QVERIFY(!printed.contains(QStringLiteral("секрет")));
    }
};

QTEST_MAIN(TestDbGrid)
#include "test_db_grid.moc"
