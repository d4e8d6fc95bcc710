// The register's list opened as the operator opens it again and again: with the sort and layout it
// saved, its values are measured once per reading and sort, on the rows in view, neither per column
// made visible nor over the list; the event loop turns while its rows are read and sorted.
#include "billing/clock.h"
#include "lists/windows/install_list_windows.h"
#include "platform/ui/background_job.h"
#include "tests/support/window_harness.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QtTest>

using shell::CommandId;
using testsupport::WindowHarness;
using namespace testsupport::literals;

namespace {

const QDate kToday(2024, 1, 31);
// More subscribers than a list reads in its first page.
constexpr int kSubscribers = 2 * db::kListPageRows + 50;

// Counts the cells measured for their widths.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++sizeHints;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int sizeHints = 0;
};

} // namespace

class TestListOpening : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;
    std::unique_ptr<billing::Clock::Pin> pin;

private slots:
    // The long reads of the lists go to a worker, as in the workstation.
    void initTestCase() { ui::runDataSetLongWorkInJobs(); }

    void init() {
        // Through a gate, so that a test can hold the lists' own connections back.
        h = std::make_unique<WindowHarness>(WindowHarness::ThroughGate{});
        pin = std::make_unique<billing::Clock::Pin>(kToday);
        billing::Clock::pinServerDate(h->session(), kToday);
        auto f = h->fixture();
        const auto place = f.place(300_rub);
        for (int apartment = 1; apartment <= kSubscribers; ++apartment) {
            auto s = f.subscriberIn(place);
            s.apartment = apartment;
            s.fio = QStringLiteral("АБОНЕНТ %1").arg(kSubscribers - apartment, 4, 10, QLatin1Char('0'));
            s.chargeStart = QDate(2023, 1, 1);
            f.subscriber(s);
        }
        lists::installListWindows(*h->context);
        h->workstation->openLists();
    }
    void cleanup() {
        // A test that failed with the gate closed: the lists' workers are let through to their end.
        h->gate->open();
        h.reset();
        pin.reset();
    }

    void reopenedWithTheSavedSort() {
        QDialog* window = h->run(CommandId::SubscriberList);
        QVERIFY(window);
        auto* grid = WindowHarness::child<ui::DbGrid>(window, "DBGridEh2");
        QVERIFY(grid && grid->dataSet());
        QVERIFY(!grid->dataSet()->isComplete());
        QHeaderView* titles = grid->horizontalHeader();
        const int fio = grid->columnOfField(QStringLiteral("fio"));
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(fio) + titles->sectionSize(fio) / 2,
                                 titles->height() / 2));
        QCOMPARE(grid->sortMarker(), QStringLiteral("fio ASC"));
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());

        auto* measured = new CountingDelegate(grid);
        grid->setItemDelegate(measured);
        int turns = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, this, [&turns] { ++turns; });
        turn.start(0);
        QCOMPARE(h->run(CommandId::SubscriberList), window);
        QTRY_VERIFY(grid->dataSet()->isComplete());
        turn.stop();
        db::DataSet* list = grid->dataSet();
        QCOMPARE(list->sortText(), QStringLiteral("fio ASC"));
        QVERIFY(list->isComplete());
        QCOMPARE(list->rowCount(), kSubscribers);
        QCOMPARE(list->value(0, QStringLiteral("fio")).toString(), QStringLiteral("АБОНЕНТ 0000"));
        // Read whole and sorted for the saved sort on a worker, after the window was shown: the
        // loop turned meanwhile.
        QVERIFY(turns > 0);
        // The new list, its columns and its sort: a screen of rows (at least 50) measured for each.
        const int screen =
            qMax(50, grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize() + 1);
        QVERIFY2(measured->sizeHints <= 3 * screen * grid->model()->columnCount(),
                 qPrintable(QString::number(measured->sizeHints)));
        QTest::keyClick(window, Qt::Key_Escape);
    }

    // The window shows at once while its list's first page waits for the list's own connection
    // (held at the gate), and the event loop turns. A change noted meanwhile reads the list anew:
    // only that newer read's page is taken (the list is reset once, when it comes), and the list
    // then fills to its end.
    void shownBeforeItsFirstPage() {
        h->gate->close();
        QDialog* window = h->run(CommandId::SubscriberList);
        QVERIFY(window && window->isVisible());
        auto* grid = WindowHarness::child<ui::DbGrid>(window, "DBGridEh2");
        db::DataSet* list = grid->dataSet();
        QVERIFY(list->isLoading());
        QCOMPARE(grid->model()->rowCount(), 0);
        QSignalSpy resets(list, &db::DataSet::rowsReset);
        QSignalSpy failed(list, &db::DataSet::failed);
        int turns = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            QVERIFY(list->isLoading());
            if (++turns == 10)
                emit h->workstation->subscribersChanged({});
            // Both reads wait at the gate: the first one's and the newer one's.
            if (turns >= 20 && h->gate->waiting() >= 2) {
                tick.stop();
                h->gate->open();
            }
        });
        tick.start(0);
        QTRY_VERIFY(!list->isLoading());
        QVERIFY(turns >= 20);
        QCOMPARE(grid->dataSet(), list);
        QVERIFY(list->rowCount() > 0);
        QCOMPARE(list->currentRow(), 0);
        QTRY_VERIFY(list->isComplete());
        // The older read has ended too (its connection gone): its page was dropped.
        auto other = h->database.connect();
        QTRY_COMPARE(other
                         ->exec(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                               "current_database() and backend_type = 'client backend' "
                                               "and pid <> pg_backend_pid()"))
                         .scalar()
                         .toInt(),
                     2); // the workstation's session and the list's reader
        QCOMPARE(resets.size(), 1);
        QCOMPARE(list->rowCount(), kSubscribers);
        QCOMPARE(grid->model()->rowCount(), kSubscribers);
        QCOMPARE(failed.size(), 0);
        QTest::keyClick(window, Qt::Key_Escape);
    }
};

QTEST_MAIN(TestListOpening)
#include "test_list_opening.moc"
