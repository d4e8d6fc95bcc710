// The long writes of the workstation, the tariff change and the archiving of the payments, run as
// jobs on connections of their own: kept waiting by rows another session holds, the event loop
// turns; "Отмена" of the progress window writes nothing; done, the change is announced once.
#include "billing/clock.h"
#include "payments/windows/install_payment_windows.h"
#include "tariffs/core/tariff_change.h"
#include "tariffs/windows/install_tariff_windows.h"
#include "tariffs/windows/tariff_change_window.h"
#include "tests/support/dataset_values.h"
#include "tests/support/held_table_job.h"
#include "tests/support/window_harness.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using shell::CommandId;
using testsupport::HeldTableJob;
using testsupport::WindowHarness;
using namespace testsupport::literals;

namespace {

const QDate kToday(2024, 1, 31);

// Every row of the tables the two writes change, as text: what "nothing written" compares.
const QString kState = QStringLiteral(
    "select (select string_agg(a::text, ';' order by id_abonenta) from korvel.abonenti a) || '|' || "
    "(select string_agg(t::text, ';' order by id_tarifa) from korvel.tarifi t) || '|' || "
    "(select string_agg(o::text, ';' order by o::text) from korvel.oplata o) || '|' || "
    "(select count(*) from korvel.spisarh)");

} // namespace

class TestLongWriteJobs : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;
    testsupport::Fixture::Place place{};
    qint64 account = 0;

private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        billing::Clock::pinServerDate(h->session(), kToday);
        auto f = h->fixture();
        place = f.place(300_rub);
        for (int apartment = 1; apartment <= 3; ++apartment) {
            auto s = f.subscriberIn(place);
            s.apartment = apartment;
            s.chargeStart = QDate(2023, 10, 31);
            s.summa = 100_rub;
            account = f.subscriber(s);
        }
        f.payment(account, QDate(2024, 1, 10), 100_rub, "Офис");
        h->workstation->openLists();
    }
    void cleanup() { h.reset(); }

    void jobs_data() {
        QTest::addColumn<bool>("tariff"); // else the archiving
        QTest::addColumn<int>("answer");  // HeldTableJob::Answer
        QTest::newRow("tariff change done") << true << int(HeldTableJob::Answer::Release);
        QTest::newRow("tariff change, Отмена") << true << int(HeldTableJob::Answer::CancelButton);
        QTest::newRow("tariff change, Escape") << true << int(HeldTableJob::Answer::Escape);
        QTest::newRow("archiving done") << false << int(HeldTableJob::Answer::Release);
        QTest::newRow("archiving, Отмена") << false << int(HeldTableJob::Answer::CancelButton);
    }
    void jobs() {
        QFETCH(bool, tariff);
        QFETCH(int, answer);
        const auto how = HeldTableJob::Answer(answer);
        const bool done = how == HeldTableJob::Answer::Release;
        QSignalSpy announced(h->workstation.get(), &shell::Workstation::subscribersChanged);
        const QString before = h->scalar(kState).toString();
        QDialog* window = nullptr;
        if (tariff) {
            tariffs::installTariffWindows(*h->context);
            window = h->runAndRead(CommandId::TariffChange);
            QVERIFY(h->dialogs.expectMessage(tariffs::TariffChangeWindow::kBackupWarning));
            testsupport::retype(WindowHarness::child<QLineEdit>(window, "DBEditEh1"), QStringLiteral("350"));
        } else {
            payments::installPaymentWindows(*h->context);
        }
        // The rows the write needs are held by another session until its progress window shows.
        HeldTableJob held(h->session(),
                          tariff ? QStringLiteral("korvel.tarifi") : QStringLiteral("korvel.oplata"), how);
        h->dialogs.answerQuestion(true);
        held.run([&] {
            if (tariff)
                QTest::mouseClick(WindowHarness::child<QPushButton>(window, "BitBtn3"), Qt::LeftButton);
            else
                QVERIFY(h->commands.run(CommandId::ArchiveRegister));
        });
        held.release();
        QVERIFY(held.jobShown());
        QVERIFY(held.ticksBefore() > 0);
        if (!done) {
            QCOMPARE(h->scalar(kState).toString(), before);
            QCOMPARE(announced.count(), 0);
            if (tariff)
                QCOMPARE(h->dialogs.takeLastMessage().text, tariffs::TariffChange::kCancelledText);
            return;
        }
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
        if (tariff) {
            QCOMPARE(
                h->count(
                    "select count(*) from korvel.abonenti where summa = 0 and data_zakld = '2024-01-31'"),
                3);
            QCOMPARE(h->count("select count(*) from korvel.tarifi where znachenie = 350"), 1);
            // Announced once, after the commit, for every subscriber of the tariff.
            QTRY_COMPARE(announced.count(), 1);
            QCOMPARE(announced.first().first().value<QList<qint64>>(), QList<qint64>());
        } else {
            QCOMPARE(h->count("select count(*) from korvel.oplata"), 0);
            QCOMPARE(h->count("select count(*) from korvel.spisarh"), 1);
            QCOMPARE(h->count("select count(*) from korvel.oplata1_2024"), 1);
        }
    }

    // A tariff of more subscribers than a page: the window shows the first screen at once and the
    // rest comes page by page while the event loop turns.
    void tariffOfManySubscribersReadFirstScreenFirst() {
        auto f = h->fixture();
        for (int apartment = 4; apartment <= db::kListPageRows + 50; ++apartment) {
            auto s = f.subscriberIn(place);
            s.apartment = apartment;
            s.chargeStart = QDate(2023, 10, 31);
            f.subscriber(s);
        }
        tariffs::TariffChangeWindow* window = tariffs::installTariffWindows(*h->context);
        QCOMPARE(h->run(CommandId::TariffChange), window);
        QVERIFY(h->dialogs.expectMessage(tariffs::TariffChangeWindow::kBackupWarning));
        QVERIFY(testsupport::child<ui::DbGrid>(window, "DBGridEh1")
                    ->dataSet()
                    ->locate(QStringLiteral("id_tarifa"), place.tariff));
        db::DataSet& subscribers = window->subscribers();
        QVERIFY(testsupport::firstPageTaken(subscribers));
        QCOMPARE(subscribers.rowCount(), db::kListPageRows);
        QVERIFY(!subscribers.isComplete());
        int turns = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, this, [&turns] { ++turns; });
        turn.start(0);
        QTRY_VERIFY(subscribers.isComplete());
        turn.stop();
        QCOMPARE(subscribers.rowCount(), db::kListPageRows + 50);
        QVERIFY(turns > 0);
    }
};

QTEST_MAIN(TestLongWriteJobs)
#include "test_long_write_jobs.moc"
