// Payments recorded by four workstations at once while a fifth archives the register: every
// payment is counted exactly once, in the paid sums and in the register or the archive.
#include "payments/core/payment_archiver.h"
#include "payments/core/payment_recorder.h"
#include "platform/money/money.h"
#include "tests/support/test_database.h"

#include <QtTest>
#include <atomic>
#include <thread>

using money::Money;
using namespace testsupport::literals;

namespace {

// Four workers of 1000 payments each make 4000 payments spread over 10 subscribers.
constexpr int kWorkstations = 4;
constexpr int kPaymentsEach = 1000;
constexpr int kSubscribers = 10;

// Amounts with every kind of kopeck part, different for each payment.
Money amountOf(int workstation, int i) {
    // Kopecks from 1 to 250000, never zero; for workstation 1 and i = 2 it is 1 + (7919 + 209458)
    // % 250000 = 217378 kopecks, that is 2173,78.
    return Money::fromKopecks(1 + (qint64(workstation) * 7919 + i * 104729) % 250000);
}

// The tag is unique for each workstation and index, for example "w2-17", and is stored in `prizn`,
// so counting distinct tags detects any payment written twice or lost.
QString tagOf(int workstation, int i) {
    return QStringLiteral("w%1-%2").arg(workstation).arg(i);
}

} // namespace

class TestPaymentConcurrency : public QObject {
    Q_OBJECT
private slots:
    void paymentsWhileArchiving() {
        testsupport::TestDatabase database;
        auto setup = database.connect();
        testsupport::Fixture f(*setup);
        const auto place = f.place();
        QList<qint64> accounts;
        for (int k = 0; k < kSubscribers; ++k) {
            auto sub = f.subscriberIn(place);
            // Apartment k+1 and a paid sum of 1000,50 plus k rubles (100 kopecks times k) let the
            // per-subscriber query below subtract this start again; for k = 3 the start is
            // 1003,50.
            sub.apartment = k + 1;
            sub.summa = 1000.50_rub + Money::fromKopecks(100) * k;
            accounts << f.subscriber(sub);
        }
        const QString paidTotal = QStringLiteral("select sum(summa)::text from korvel.abonenti");
        const Money before = *Money::parse(setup->exec(paidTotal).scalar().toString());

        // `recorded` counts finished payments across all workers; the archiving thread polls it to
        // start in the middle of the run.
        std::atomic<int> recorded{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < kWorkstations; ++w) {
            // `w` is copied so each thread keeps its own number; everything else, including the
            // counters and `accounts`, is shared by reference.
            threads.emplace_back([&, w] {
                try {
                    // Each worker opens its own connection, so the five threads never share a
                    // session.
                    auto s = database.connect();
                    payments::PaymentRecorder recorder(*s);
                    for (int i = 0; i < kPaymentsEach; ++i) {
                        // The account index (w*3 + i) % 10 spreads each workstation over every
                        // subscriber; w = 2, i = 5 gives 11 % 10 = 1. Dates run from 1 to 28
                        // November 2016.
                        recorder.recordPayment(accounts[(w * 3 + i) % kSubscribers],
                                               QDate(2016, 11, 1 + i % 28), amountOf(w, i), tagOf(w, i));
                        ++recorded;
                    }
                } catch (...) {
                    ++failures;
                }
            });
        }
        // Written only by the archiving thread and read only after every thread is joined.
        qint64 archived = 0;
        threads.emplace_back([&] {
            try {
                auto s = database.connect();
                // The thread spins until 2000 of the 4000 payments are recorded, so the archive is
                // taken while the workers are still writing.
                while (recorded < kWorkstations * kPaymentsEach / 2)
                    std::this_thread::yield();
                payments::PaymentArchiver archiver(*s);
                archiver.archive(QDate(2016, 11, 15));
                // The count of payments the archive moved, needed to show that register and
                // archive together hold all 4000.
                archived = archiver.movedPayments();
            } catch (...) {
                ++failures;
            }
        });
        for (auto& t : threads)
            t.join();
        QCOMPARE(failures.load(), 0);

        // The expected total is rebuilt from the same `amountOf`, independently of what the server
        // stored.
        Money expected;
        for (int w = 0; w < kWorkstations; ++w)
            for (int i = 0; i < kPaymentsEach; ++i)
                expected += amountOf(w, i);

        // The archive happened in the middle: some payments in it, some after it.
        const qint64 inRegister =
            setup->exec(QStringLiteral("select count(*) from korvel.oplata")).scalar().toLongLong();
        QVERIFY(archived > 0);
        QVERIFY(inRegister > 0);
        // Each payment sits in exactly one place: either moved into the archive or still in the
        // register.
        QCOMPARE(archived + inRegister, qint64(kWorkstations * kPaymentsEach));

        // The register joined with the archive table of November 2016, the month of the archive
        // date used above.
        const QString all =
            QStringLiteral("(select * from korvel.oplata union all select * from korvel.oplata11_2016) p");
        const db::Result r =
            setup->exec(QStringLiteral("select count(*), count(distinct prizn), count(distinct oplata_id), "
                                       "sum(summa_platega)::text from ") +
                        all);
        // Rows, distinct tags and distinct payment ids must all be 4000: no row lost, none written
        // twice, no id reused.
        QCOMPARE(r.value(0, 0).toLongLong(), qint64(kWorkstations * kPaymentsEach));
        QCOMPARE(r.value(0, 1).toLongLong(), qint64(kWorkstations * kPaymentsEach));
        QCOMPARE(r.value(0, 2).toLongLong(), qint64(kWorkstations * kPaymentsEach));
        QCOMPARE(*Money::parse(r.text(0, 3)), expected);
        // The rise of all paid sums equals the sum of the payments, so each payment raised a paid
        // sum exactly once.
        QCOMPARE(*Money::parse(setup->exec(paidTotal).scalar().toString()) - before, expected);

        // Each payment is the one its workstation meant, and each subscriber got exactly its own.
        for (int w = 0; w < kWorkstations; ++w) {
            // One sampled payment per workstation, for example w = 3 gives i = 393.
            const int i = (w * 131) % kPaymentsEach;
            const db::Result p = setup->exec(QStringLiteral("select id_abonenta, summa_platega::text from ") +
                                                 all + QStringLiteral(" where prizn = :t"),
                                             {{QStringLiteral("t"), tagOf(w, i)}});
            QCOMPARE(p.rowCount(), 1);
            QCOMPARE(p.value(0, 0).toLongLong(), accounts[(w * 3 + i) % kSubscribers]);
            QCOMPARE(*Money::parse(p.text(0, 1)), amountOf(w, i));
        }
        // For each subscriber, its paid sum minus the start of 1000,5 plus (apartment - 1) rubles
        // is compared with the sum of its own payments; `coalesce` turns no payments into 0.
        const db::Result perSubscriber = setup->exec(
            QStringLiteral("select a.id_abonenta, (a.summa - 1000.5 - (a.n_kvartiri - 1))::text, "
                           "coalesce((select sum(summa_platega) from ") +
            all + QStringLiteral(" where p.id_abonenta = a.id_abonenta), 0)::text from korvel.abonenti a"));
        QCOMPARE(perSubscriber.rowCount(), kSubscribers);
        for (int row = 0; row < kSubscribers; ++row)
            QCOMPARE(*Money::parse(perSubscriber.text(row, 1)), *Money::parse(perSubscriber.text(row, 2)));
    }
};

QTEST_GUILESS_MAIN(TestPaymentConcurrency)
#include "test_payment_concurrency.moc"
