// The tariff change run on a real database: the closing arithmetic, all-or-nothing, payments
// made on other connections during the run.
#include "billing/clock.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/error.h"
#include "platform/money/money.h"
#include "subscribers/core/subscriber_store.h"
#include "tariffs/core/tariff_change.h"
#include "tariffs/core/tariff_change_statements.h"
#include "tests/support/lock_waits.h"
#include "tests/support/test_database.h"

#include <QtTest>
#include <thread>

using money::Money;
using tariffs::TariffChange;
using tariffs::TariffChangeError;
using tariffs::TariffChangeRequest;
using namespace testsupport::literals;

namespace {

// The closing date of every case: the end of a month before a leap February.
const QDate kToday(2024, 1, 31);

struct Account {
    QString dolg, summa, summa2;
    QDate start;
    int dOtkl;
};

} // namespace

class TestTariffChange : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> database;
    std::unique_ptr<db::Session> session;

    Account accountOf(qint64 id) {
        const db::Result r = session->exec(
            QStringLiteral(
                "select dolg::text, summa::text, summa2::text, data_zakld, d_otkl from korvel.abonenti "
                "where id_abonenta = :id"),
            {{QStringLiteral("id"), id}});
        return {r.value(0, 0).toString(), r.value(0, 1).toString(), r.value(0, 2).toString(),
                r.value(0, 3).toDate(), r.value(0, 4).toInt()};
    }
    // Every stored value of the register, to show that nothing changed.
    QString snapshot() {
        return session
            ->exec(QStringLiteral("select string_agg(a::text, ';' order by id_abonenta) || '|' || "
                                  "(select string_agg(t::text, ';' order by id_tarifa) from korvel.tarifi t) "
                                  "from korvel.abonenti a"))
            .scalar()
            .toString();
    }
    QString debtOf(qint64 id) {
        return session
            ->exec(QStringLiteral(
                       "select round(((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg, 2)::text "
                       "from korvel.d_abonenta where id_abonenta = :id"),
                   {{QStringLiteral("id"), id}})
            .scalar()
            .toString();
    }

private slots:
    void init() {
        database = std::make_unique<testsupport::TestDatabase>();
        session = database->connect();
        billing::Clock::pinServerDate(*session, kToday);
    }
    void cleanup() {
        session.reset();
        database.reset();
    }

    void closing_data() {
        QTest::addColumn<Money>("tariff");
        QTest::addColumn<int>("benefit");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<Money>("dolg");
        QTest::addColumn<Money>("summa");
        QTest::addColumn<int>("dOtkl");
        QTest::addColumn<bool>("paidAhead");
        QTest::addColumn<QString>("newDolg");
        QTest::addColumn<QDate>("newStart");
        QTest::addColumn<bool>("closed");

        const QDate threeMonthsAgo(2023, 10, 31), monthAgo(2023, 12, 31), nextMonth(2024, 2, 29);
        // D = 300 × 3 − 250.75_rub + 100 = 749.25_rub
        QTest::newRow("debt fixed") << 300.0_rub << 0 << threeMonthsAgo << 100.0_rub << 250.75_rub << 0
                                    << false << "749.25" << kToday << true;
        // D = 300 − 1000: an overpayment becomes a negative debt without the option.
        QTest::newRow("overpaid, no option") << 300.0_rub << 0 << monthAgo << 0.0_rub << 1000.0_rub << 0
                                             << false << "-700.00" << kToday << true;
        // D = −650 at M = 300: two months kept, 50 left over.
        QTest::newRow("paid ahead") << 300.0_rub << 0 << kToday << 0.0_rub << 650.0_rub << 0 << true
                                    << "-50.00" << QDate(2024, 3, 31) << true;
        // A start ahead moves on from itself: 29 February plus two months.
        QTest::newRow("paid ahead, start ahead") << 100.0_rub << 0 << nextMonth << 0.0_rub << 250.0_rub << 0
                                                 << true << "-50.00" << QDate(2024, 4, 29) << true;
        // M = 150 after the benefit: 650 pays four months, not two at the full tariff.
        QTest::newRow("paid ahead with benefit") << 300.0_rub << 50 << kToday << 0.0_rub << 650.0_rub << 0
                                                 << true << "-50.00" << QDate(2024, 5, 31) << true;
        QTest::newRow("paid ahead, tariff 0")
            << 0.0_rub << 0 << kToday << 0.0_rub << 100.0_rub << 0 << true << "-100.00" << kToday << true;
        QTest::newRow("paid ahead, full benefit") << 300.0_rub << 100 << monthAgo << 0.0_rub << 100.0_rub << 0
                                                  << true << "-100.00" << kToday << true;
        // Paid ahead in arrears terms only: a debt of 0 or more is closed the ordinary way.
        QTest::newRow("option, owes")
            << 300.0_rub << 0 << monthAgo << 0.0_rub << 100.0_rub << 0 << true << "200.00" << kToday << true;
        QTest::newRow("starts later") << 300.0_rub << 0 << nextMonth << 50.0_rub << 0.0_rub << 0 << false
                                      << "50.00" << nextMonth << false;
        QTest::newRow("starts later, owes, option") << 300.0_rub << 0 << nextMonth << 50.0_rub << 0.0_rub << 0
                                                    << true << "50.00" << nextMonth << false;
        // 30 earlier disconnected days are one month less: D = 300 × 2.
        QTest::newRow("earlier disconnection") << 300.0_rub << 0 << threeMonthsAgo << 0.0_rub << 0.0_rub << 30
                                               << false << "600.00" << kToday << true;
        // 10 days of one month: D = 100 × 2/3, to the kopeck.
        QTest::newRow("part of a month")
            << 100.0_rub << 0 << monthAgo << 0.0_rub << 0.0_rub << 10 << false << "66.67" << kToday << true;
    }
    void closing() {
        QFETCH(Money, tariff);
        QFETCH(int, benefit);
        QFETCH(QDate, start);
        QFETCH(Money, dolg);
        QFETCH(Money, summa);
        QFETCH(int, dOtkl);
        QFETCH(bool, paidAhead);
        QFETCH(QString, newDolg);
        QFETCH(QDate, newStart);
        QFETCH(bool, closed);

        testsupport::Fixture f(*session);
        auto place = f.place(tariff);
        place.benefit = f.benefit(benefit);
        auto s = f.subscriberIn(place);
        s.chargeStart = start;
        s.dolg = dolg;
        s.summa = summa;
        s.summa2 = 40.5_rub;
        s.earlierDisconnectedDays = dOtkl;
        const qint64 id = f.subscriber(s);
        const QString debtBefore = debtOf(id);

        TariffChangeRequest request;
        request.tariff = place.tariff;
        request.value = QStringLiteral("500");
        request.paidAhead = paidAhead;
        const auto result = TariffChange(*session).run(request);
        QCOMPARE(result.subscribers, 1);
        QCOMPARE(result.closed, closed ? 1 : 0);
        QCOMPARE(result.today, kToday);

        const Account after = accountOf(id);
        QCOMPARE(after.dolg, newDolg);
        QCOMPARE(after.start, newStart);
        if (closed) {
            QCOMPARE(after.summa, QStringLiteral("0.00"));
            QCOMPARE(after.summa2, (summa + 40.50_rub).toFileString());
            QCOMPARE(after.dOtkl, 0);
            // Nothing is charged yet in the new period; closed today, the fixed debt is what was owed.
            QCOMPARE(debtOf(id), newDolg);
            if (newStart == kToday)
                QCOMPARE(debtBefore, newDolg);
        } else {
            QCOMPARE(after.summa, summa.toFileString());
            QCOMPARE(after.dOtkl, dOtkl);
        }
        // The close is journalled with its history row; the journal adds up to the register.
        QCOMPARE(session
                     ->exec(QStringLiteral("select count(*) from korvel.account_journal j join "
                                           "korvel.charge_history h on h.id = j.history_id "
                                           "where j.id_abonenta = :a and j.kind = 'period_closed'"),
                            {{QStringLiteral("a"), id}})
                     .scalar()
                     .toInt(),
                 closed ? 1 : 0);
        const QString differences = testsupport::journalDifferences(*session);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
        QCOMPARE(session
                     ->exec(QStringLiteral("select znachenie::text from korvel.tarifi where id_tarifa = :t"),
                            {{QStringLiteral("t"), place.tariff}})
                     .scalar()
                     .toString(),
                 QStringLiteral("500.00"));
    }

    // An ongoing disconnection: its days before the change are inside the fixed debt; after it
    // only the days since the change count.
    void disconnectionAcrossTheChange() {
        testsupport::Fixture f(*session);
        const auto place = f.place(300_rub);
        auto s = f.subscriberIn(place);
        s.chargeStart = QDate(2023, 10, 31);
        s.disconnected = true;
        s.disconnectedOn = QDate(2024, 1, 1); // 30 days by the change
        s.earlierDisconnectedDays = 15;
        const qint64 id = f.subscriber(s);
        QCOMPARE(debtOf(id), QStringLiteral("450.00")); // 3 months less 45 days

        TariffChangeRequest request;
        request.tariff = place.tariff;
        request.value = QStringLiteral("300");
        TariffChange(*session).run(request);
        QCOMPARE(accountOf(id).dolg, QStringLiteral("450.00"));
        QCOMPARE(accountOf(id).dOtkl, 0);
        // A month later, still disconnected: 29 days of the new period, 1/30 of a month charged.
        billing::Clock::pinServerDate(*session, QDate(2024, 2, 29));
        QCOMPARE(debtOf(id), QStringLiteral("460.00"));

        // Reconnected in the subscriber window: the 29 days of this period become earlier days
        // of it, not the 59 of the whole disconnection, and the debt stays.
        const db::Result row =
            session->exec(QStringLiteral("select * from korvel.abonenti where id_abonenta = :id"),
                          {{QStringLiteral("id"), id}});
        subscribers::SubscriberValues read;
        for (int c = 0; c < row.columnCount(); ++c)
            read.insert(row.columnName(c), row.value(0, c));
        subscribers::SubscriberValues changed = read;
        changed.insert(QStringLiteral("otkl"), false);
        changed.insert(QStringLiteral("data_otkl"), QVariant());
        QCOMPARE(subscribers::SubscriberStore(*session).modify(id, changed, read),
                 subscribers::SubscriberStore::Outcome::Stored);
        QCOMPARE(accountOf(id).dOtkl, 29);
        QCOMPARE(debtOf(id), QStringLiteral("460.00"));
    }

    // The tariff's value and description are stored last, and subscribers of other tariffs are
    // not touched.
    void storesTariffOnly() {
        testsupport::Fixture f(*session);
        const auto place = f.place(300_rub);
        const int other = f.tariff(200_rub, QStringLiteral("ДРУГОЙ"));
        auto mine = f.subscriberIn(place);
        mine.chargeStart = QDate(2023, 12, 31);
        const qint64 a = f.subscriber(mine);
        auto theirs = f.subscriberIn(place);
        theirs.apartment = 2;
        theirs.tariff = other;
        theirs.chargeStart = QDate(2023, 12, 31);
        theirs.summa = 10_rub;
        const qint64 b = f.subscriber(theirs);
        const Account before = accountOf(b);

        TariffChangeRequest request;
        request.tariff = place.tariff;
        request.value = QStringLiteral("350,50");
        request.description = QStringLiteral("  новый ");
        TariffChange(*session).run(request);
        QCOMPARE(accountOf(a).dolg, QStringLiteral("300.00"));
        const Account untouched = accountOf(b);
        QCOMPARE(untouched.dolg, before.dolg);
        QCOMPARE(untouched.summa, before.summa);
        QCOMPARE(untouched.start, before.start);
        QCOMPARE(session
                     ->exec(QStringLiteral("select znachenie::text || ' ' || opisanie from korvel.tarifi "
                                           "where id_tarifa = :t"),
                            {{QStringLiteral("t"), place.tariff}})
                     .scalar()
                     .toString(),
                 QStringLiteral("350.50 НОВЫЙ"));
        // From now on the months are charged at the new value.
        billing::Clock::pinServerDate(*session, QDate(2024, 2, 29));
        QCOMPARE(debtOf(a), QStringLiteral("650.50"));
    }

    // The window lists, in either charging mode and for any months per notice, the debt the
    // change keeps as brought forward; in arrears too, where a notice's "debt before the months
    // billed" would be N months' charges less.
    void listedDebtIsTheOneKept_data() {
        QTest::addColumn<bool>("arrears");
        QTest::addColumn<int>("months");
        QTest::newRow("in advance, 1") << false << 1;
        QTest::newRow("in arrears, 1") << true << 1;
        QTest::newRow("in arrears, 3") << true << 3;
    }
    void listedDebtIsTheOneKept() {
        QFETCH(bool, arrears);
        QFETCH(int, months);
        testsupport::Fixture f(*session);
        const auto place = f.place(300_rub);
        auto sub = f.subscriberIn(place);
        sub.chargeStart = QDate(2023, 9, 30); // four months charged: 1 200,00
        sub.summa = 150_rub;
        const qint64 a = f.subscriber(sub);
        const db::Result listed = session->exec(
            tariffs::TariffChangeStatements::subscribersOfTariff(
                arrears ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance, months),
            {{QStringLiteral("id_tarifa"), place.tariff}});
        QCOMPARE(listed.rowCount(), 1);
        QCOMPARE(*listed.money(0, listed.columnIndex(QStringLiteral("xxx"))), 1050_rub);
        TariffChangeRequest request;
        request.tariff = place.tariff;
        request.value = QStringLiteral("320");
        TariffChange(*session).run(request);
        QCOMPARE(accountOf(a).dolg, QStringLiteral("1050.00"));
    }

    void refusedValue_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << "";
        QTest::newRow("negative") << "-5";
        QTest::newRow("letters") << "сто";
        QTest::newRow("three decimals") << "1,234";
        QTest::newRow("too large") << "10000000000";
    }
    void refusedValue() {
        QFETCH(QString, value);
        testsupport::Fixture f(*session);
        const auto place = f.place(300_rub);
        auto s = f.subscriberIn(place);
        s.chargeStart = QDate(2023, 12, 31);
        f.subscriber(s);
        const QString before = snapshot();
        TariffChangeRequest request;
        request.tariff = place.tariff;
        request.value = value;
        try {
            TariffChange(*session).run(request);
            QFAIL("the value was accepted");
        } catch (const TariffChangeError& e) {
            QCOMPARE(e.kind(), TariffChangeError::Kind::Invalid);
            QCOMPARE(e.message(), TariffChange::kInvalidValueText);
        }
        QCOMPARE(snapshot(), before);
    }

    // The new value is refused by the server at the very end (the tariff would duplicate
    // another): every subscriber keeps the values it had. So does a cancelled run.
    void refusalOrCancelChangesNothing() {
        testsupport::Fixture f(*session);
        const auto place = f.place(300_rub);
        f.tariff(350_rub, QStringLiteral("ТАРИФ"));
        for (int k = 1; k <= 3; ++k) {
            auto s = f.subscriberIn(place);
            s.apartment = k;
            s.chargeStart = QDate(2023, 10, 31);
            s.summa = 100_rub * k;
            f.subscriber(s);
        }
        const QString before = snapshot();
        TariffChange change(*session);
        change.setBatchSize(1);
        TariffChangeRequest request;
        request.tariff = place.tariff;
        request.value = QStringLiteral("350");
        request.description = QStringLiteral("ТАРИФ");
        QVERIFY_THROWS_EXCEPTION(db::Error, change.run(request));
        QCOMPARE(snapshot(), before);

        request.description = QStringLiteral("ДРУГОЙ");
        int steps = 0, totalSeen = 0;
        try {
            change.run(request, [&](int done, int total) -> bool {
                ++steps;
                totalSeen = total;
                return done < 2;
            });
            QFAIL("the run was not cancelled");
        } catch (const TariffChangeError& e) {
            QCOMPARE(e.kind(), TariffChangeError::Kind::Cancelled);
        }
        QCOMPARE(steps, 3); // before the first batch, after the first and after the second
        QCOMPARE(totalSeen, 3);
        QCOMPARE(snapshot(), before);
        QVERIFY(!session->inTransaction());
    }

    // Another workstation pays during the run: one payment for a subscriber not yet reached
    // (it is inside the fixed debt), one for a subscriber already closed (it waits for the run
    // and lands in the new period). Neither amount is lost.
    void paymentsDuringTheRun() {
        testsupport::Fixture f(*session);
        const auto place = f.place(300_rub);
        auto s = f.subscriberIn(place);
        s.chargeStart = QDate(2023, 10, 31);
        s.summa = 100_rub;
        const qint64 first = f.subscriber(s);
        s.apartment = 2;
        const qint64 second = f.subscriber(s);
        QVERIFY(first < second);

        auto cashDesk = database->connect();
        std::unique_ptr<std::thread> waiting;
        bool sawWait = false;
        TariffChange change(*session);
        change.setBatchSize(1);
        TariffChangeRequest request;
        request.tariff = place.tariff;
        request.value = QStringLiteral("400");
        change.run(request, [&](int done, int) {
            if (done != 1)
                return true;
            const QString office = QStringLiteral("Офис");
            payments::PaymentRecorder(*cashDesk).recordPayment(second, kToday, Money::fromKopecks(5025),
                                                               office);
            waiting = std::make_unique<std::thread>([&, office] {
                auto desk = database->connect();
                payments::PaymentRecorder(*desk).recordPayment(first, kToday, Money::fromKopecks(7000),
                                                               office);
            });
            // Until the second payment waits for the row the run has changed.
            for (int tries = 0; tries < 200; ++tries) {
                if (cashDesk
                        ->exec(QStringLiteral(
                            "select count(*) from pg_stat_activity where datname = current_database() "
                            "and wait_event_type = 'Lock'"))
                        .scalar()
                        .toInt() > 0) {
                    sawWait = true;
                    break;
                }
                QThread::msleep(50);
            }
            return true;
        });
        QVERIFY(waiting);
        waiting->join();
        QVERIFY(sawWait);

        const Account a = accountOf(first);
        QCOMPARE(a.dolg, QStringLiteral("800.00")); // 900 − 100
        QCOMPARE(a.summa2, QStringLiteral("100.00"));
        QCOMPARE(a.summa, QStringLiteral("70.00")); // paid in the new period
        QCOMPARE(debtOf(first), QStringLiteral("730.00"));
        const Account b = accountOf(second);
        QCOMPARE(b.dolg, QStringLiteral("749.75")); // 900 − 100 − 50.25
        QCOMPARE(b.summa2, QStringLiteral("150.25"));
        QCOMPARE(b.summa, QStringLiteral("0.00"));
        QCOMPARE(session->exec(QStringLiteral("select count(*) from korvel.oplata")).scalar().toInt(), 2);
    }

    // The whole tariff closed by one statement while another workstation has a payment of one of
    // its subscribers not yet committed: the statement waits for that row and closes it as it
    // stands once the payment is committed, so the payment is in the fixed debt, not lost. The
    // subscribers before and after it are closed too.
    void oneStatementWaitsForAPayment() {
        testsupport::Fixture f(*session);
        const auto place = f.place(300_rub);
        auto s = f.subscriberIn(place);
        s.chargeStart = QDate(2023, 10, 31);
        s.summa = 100_rub;
        QList<qint64> accounts;
        for (int k = 1; k <= 3; ++k) {
            s.apartment = k;
            accounts << f.subscriber(s);
        }
        const qint64 paying = accounts.at(1);

        auto cashDesk = database->connect();
        cashDesk->exec(QStringLiteral("begin"));
        payments::PaymentRecorder(*cashDesk).recordPayment(paying, kToday, Money::fromKopecks(7000),
                                                           QStringLiteral("Офис"));
        tariffs::TariffChangeResult result;
        QString failure;
        std::thread run([&] {
            auto workstation = database->connect();
            billing::Clock::pinServerDate(*workstation, kToday);
            TariffChangeRequest request;
            request.tariff = place.tariff;
            request.value = QStringLiteral("400");
            int steps = 0;
            try {
                result = TariffChange(*workstation).run(request, [&](int, int) { return ++steps > 0; });
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            if (steps != 2) // before the statement and after it
                failure += QStringLiteral(" steps: %1").arg(steps);
        });
        const bool waited = testsupport::sessionsWaitForLock(*session);
        cashDesk->exec(QStringLiteral("commit"));
        run.join();
        QVERIFY(waited);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(result.subscribers, 3);
        QCOMPARE(result.closed, 3);
        for (const qint64 account : accounts) {
            const Account a = accountOf(account);
            const bool paid = account == paying;
            QCOMPARE(a.dolg, paid ? QStringLiteral("730.00") : QStringLiteral("800.00")); // 900 − paid
            QCOMPARE(a.summa2, paid ? QStringLiteral("170.00") : QStringLiteral("100.00"));
            QCOMPARE(a.summa, QStringLiteral("0.00"));
            QCOMPARE(a.start, kToday);
        }
    }
};

QTEST_GUILESS_MAIN(TestTariffChange)
#include "test_tariff_change.moc"
