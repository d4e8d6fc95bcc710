// The register's list opened as the operator opens it again and again: with the sort and layout it
// saved, its values are measured once per reading and sort, on the rows in view, neither per column
// made visible nor over the list; the event loop turns while its rows are read and sorted.
#include "billing/clock.h"
#include "lists/windows/install_list_windows.h"
#include "platform/ui/background_job.h"
#include "tests/support/window_harness.h"

#include <QHeaderView>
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
        h = std::make_unique<WindowHarness>();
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
        turn.stop();
        db::DataSet* list = grid->dataSet();
        QCOMPARE(list->sortText(), QStringLiteral("fio ASC"));
        QVERIFY(list->isComplete());
        QCOMPARE(list->rowCount(), kSubscribers);
        QCOMPARE(list->value(0, QStringLiteral("fio")).toString(), QStringLiteral("АБОНЕНТ 0000"));
        // Read whole and sorted for the saved sort on a worker: the loop turned meanwhile.
        QVERIFY(turns > 0);
        // The new list, its columns and its sort: a screen of rows (at least 50) measured for each.
        const int screen =
            qMax(50, grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize() + 1);
        QVERIFY2(measured->sizeHints <= 3 * screen * grid->model()->columnCount(),
                 qPrintable(QString::number(measured->sizeHints)));
        QTest::keyClick(window, Qt::Key_Escape);
    }
};

QTEST_MAIN(TestListOpening)
#include "test_list_opening.moc"
