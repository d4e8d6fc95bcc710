// A subscriber's account over half a year of payments, a disconnection, a typed correction, a
// tariff change and a deleted payment, each step taken through the program's own cores on its
// pinned day: after every step the debt is the one worked out by hand, and the register's
// balances are what the account journal adds up to.
#include "billing/clock.h"
#include "payments/core/payment_recorder.h"
#include "subscribers/core/subscriber_statements.h"
#include "subscribers/core/subscriber_store.h"
#include "tariffs/core/tariff_change.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QtTest>
#include <functional>

using subscribers::SubscriberStore;
using namespace testsupport::literals;

class TestAccountJournal : public QObject {
    Q_OBJECT

private slots:
    // Runs the steps in order on one subscriber: pins the step's day as the server date, runs its
    // action, then compares the account's debt and newest journal kind with the hand-worked values
    // and checks the whole register against the journal. The steps share account and lastPayment
    // through the lambdas' captures, so no step can run alone or be moved.
    void timeline() {
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        const auto place = f.place(300_rub);
        SubscriberStore store(*s);
        payments::PaymentRecorder recorder(*s);
        // Zero until the first step inserts the subscriber; every later action and check reads it.
        qint64 account = 0;
        // Set by recordPayment, so the 13 September step deletes the payment made the day before.
        qint64 lastPayment = 0;

        // Copies each column of row 0 of kSubscriber into SubscriberValues under its column name,
        // the shape modify takes.
        auto read = [&] {
            const db::Result r = s->exec(subscribers::sql::kSubscriber, {{"id_abonenta", account}});
            subscribers::SubscriberValues v;
            for (int c = 0; c < r.columnCount(); ++c)
                v.insert(r.columnName(c), r.value(0, c));
            return v;
        };
        // The second read() passed as the prior values is the stored row, so modify sees just this
        // one field differ.
        auto save = [&](const QString& field, const QVariant& value) {
            subscribers::SubscriberValues v = read();
            v.insert(field, value);
            // A failing QCOMPARE returns only from the lambda, not from timeline, so the loop
            // checks currentTestFailed after each action.
            QCOMPARE(store.modify(account, v, read()), SubscriberStore::Outcome::Stored);
        };

        // Tariff 300 charged in advance: D = 300 × months charged − paid in the period + debt brought.
        struct Step {
            QDate day;
            std::function<void()> act;
            // Negative once more has been paid than charged, as -300.00 on 10 June.
            QString debt;
            QString kind; // the journal's newest row after the step
        };
        // The last 570.00 is the 250.00 brought plus 400 × 0.8: one whole month from 10 September
        // less 6 days at 30 a month, with the deleted payment no longer counted as paid.
        const std::vector<Step> steps = {
            {QDate(2026, 6, 1),
             [&] {
                 // The returned id becomes account for all later steps.
                 account = store.insert({{"id_podezd", place.entrance},
                                         {"n_kvartiri", 1},
                                         {"fio", "ИВАНОВ"},
                                         {"id_tarifa", place.tariff},
                                         {"id_lgoti", place.benefit},
                                         {"summa", "0"},
                                         {"dolg", "0"},
                                         {"summa2", "0"},
                                         {"d_otkl", "0"},
                                         {"data_zakld", QDate(2026, 6, 1)}},
                                        false);
             },
             "0.00", "opening"},
            {QDate(2026, 6, 10),
             [&] { lastPayment = recorder.recordPayment(account, QDate(2026, 6, 9), 300_rub, "Офис"); },
             "-300.00", "payment"},
            {QDate(2026, 7, 1), [] {}, "0.00", "payment"},
            {QDate(2026, 7, 5), [&] { save("otkl", true); }, "0.00", "disconnection"},
            // 15 days disconnected: half a month less.
            {QDate(2026, 7, 20), [&] { save("otkl", false); }, "-150.00", "reconnection"},
            {QDate(2026, 8, 1), [] {}, "150.00", "reconnection"},
            {QDate(2026, 8, 3), [&] { save("dolg", "100"); }, "250.00", "correction"},
            // The period closes on 250.00: 1.5 months charged, 300.00 paid, 100.00 brought.
            {QDate(2026, 8, 10),
             [&] {
                 tariffs::TariffChangeRequest request;
                 request.tariff = place.tariff;
                 request.value = "400";
                 // Exactly one period must close; the debt stays 250.00, and one month of 400
                 // later it reads 650.00.
                 QCOMPARE(tariffs::TariffChange(*s).run(request).closed, 1);
             },
             "250.00", "period_closed"},
            {QDate(2026, 9, 10), [] {}, "650.00", "period_closed"},
            {QDate(2026, 9, 12),
             [&] { lastPayment = recorder.recordPayment(account, QDate(2026, 9, 12), 650_rub, "Банк"); },
             "0.00", "payment"},
            {QDate(2026, 9, 13), [&] { QVERIFY(recorder.deletePayment(lastPayment, true).writtenOff); },
             "650.00", "write_off"},
            // The typed days are kept when the charge start moves (no 0 written over them).
            {QDate(2026, 10, 10),
             [&] {
                 subscribers::SubscriberValues v = read();
                 v.insert("data_zakld", QDate(2026, 9, 10));
                 v.insert("d_otkl", "6");
                 QCOMPARE(store.modify(account, v, read()), SubscriberStore::Outcome::Stored);
             },
             "570.00", "charge_start"},
        };
        for (const Step& step : steps) {
            const QString at = step.day.toString(Qt::ISODate);
            // Pinned before the action, so payments, journal rows and the debt read below all take
            // the step's day.
            billing::Clock::pinServerDate(*s, step.day);
            step.act();
            // Stops at the first failed action and names its day, before the debt check reports a
            // second mismatch.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable("failed on " + at));
            // The debt comes from korvel.charge over the account's row; the newest journal row is
            // the one with the highest id.
            const db::Result r = s->exec(
                "select c.debt::text, (select kind from korvel.account_journal j where j.id_abonenta = "
                "d.id_abonenta order by id desc limit 1) from korvel.d_abonenta d "
                "cross join lateral korvel.charge(d, 1, false) c where d.id_abonenta = :a",
                {{"a", account}});
            QCOMPARE(r.value(0, 0).toString() + " " + r.value(0, 1).toString() + " on " + at,
                     step.debt + " " + step.kind + " on " + at);
            // Empty when every balance in the register matches what the account journal adds up
            // to.
            const QString differences = testsupport::journalDifferences(*s);
            QVERIFY2(differences.isEmpty(), qPrintable(at + ": " + differences));
        }
    }

    // korvelctl check: silent success on a register that adds up; each value written past the
    // journal listed with exit status 1, for the whole register or one account.
    void checkCommand() {
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        const auto place = f.place(300_rub);
        // Same place; only the apartment changes for the second subscriber.
        auto sub = testsupport::Fixture::subscriberIn(place);
        const qint64 first = f.subscriber(sub);
        sub.apartment = 2;
        const qint64 second = f.subscriber(sub);
        // Recorded through the recorder, so the register and journal stay in step and the first
        // check finds nothing.
        payments::PaymentRecorder(*s).recordPayment(first, QDate(2026, 6, 1), 100_rub, "Офис");
        const QStringList base{"check", "--database", database.name()};

        testsupport::KorvelctlRun r = testsupport::korvelctl(base);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QStringLiteral("accounts differing: 0"));

        // Written straight into the table, past the cores, so the journal still holds 0 for both
        // fields.
        s->exec("update korvel.abonenti set dolg = 5, d_otkl = 3 where id_abonenta = :a", {{"a", second}});
        // A row inserted directly has no account journal at all; it is listed as a single line.
        s->exec("insert into korvel.abonenti (id_podezd, n_kvartiri, fio, id_tarifa, id_lgoti) "
                "values (:p, 3, 'НОВЫЙ', :t, :l)",
                {{"p", place.entrance}, {"t", place.tariff}, {"l", place.benefit}});
        const qint64 third = s->exec("select max(id_abonenta) from korvel.abonenti").scalar().toLongLong();
        r = testsupport::korvelctl(base);
        QCOMPARE(r.status, 1);
        // Three lines but two accounts: second's two fields count once, with d_otkl listed before
        // dolg.
        QCOMPARE(r.out, QStringLiteral("л/с %1: d_otkl 3, по журналу 0\n"
                                       "л/с %1: dolg 5.00, по журналу 0.00\n"
                                       "л/с %2: нет журнала счета\n"
                                       "accounts differing: 2")
                            .arg(second)
                            .arg(third));
        // Limited to first, the check passes even though other accounts differ.
        r = testsupport::korvelctl(base + QStringList{"--account", QString::number(first)});
        QCOMPARE(r.status, 0);
        r = testsupport::korvelctl(base + QStringList{"--account", QString::number(second)});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.out.endsWith("accounts differing: 1"), qPrintable(r.out));
        r = testsupport::korvelctl(base + QStringList{"--account", "999999999"});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("korvelctl: Лицевой счет 999999999 не зарегистрирован"));
        // A non-numeric account exits with 2, distinct from the 1 of a failed check or an unknown
        // account.
        QCOMPARE(testsupport::korvelctl(base + QStringList{"--account", "x"}).status, 2);
    }
};

QTEST_GUILESS_MAIN(TestAccountJournal)
#include "test_account_journal.moc"
