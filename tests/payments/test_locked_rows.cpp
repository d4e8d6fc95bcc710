// Writers meeting a subscriber that another session holds: each comes back within the lock
// time-out with a failure that says so, and nothing of its work is written.
#include "payments/core/payment_recorder.h"
#include "platform/db/failure_text.h"
#include "subscribers/core/subscriber_deletion.h"
#include "subscribers/core/subscriber_statements.h"
#include "subscribers/core/subscriber_store.h"
#include "tariffs/core/tariff_change.h"
#include "tests/support/test_database.h"

#include <QElapsedTimer>
#include <QtTest>

using testsupport::Fixture;
using testsupport::TestDatabase;
using namespace testsupport::literals;

class TestLockedRows : public QObject {
    Q_OBJECT
private slots:
    // Each row names one writer by a string; the test body below picks its call by comparing this
    // string, and any value other than the first three reaches the tariff change branch.
    void writerMeetsLockedRow_data() {
        QTest::addColumn<QString>("writer");
        QTest::newRow("payment") << "payment";
        QTest::newRow("subscriber save") << "save";
        QTest::newRow("subscriber deletion") << "deletion";
        QTest::newRow("tariff change") << "tariff";
    }
    void writerMeetsLockedRow() {
        QFETCH(QString, writer);
        TestDatabase db;
        auto session = db.connect();
        Fixture f(*session);
        const Fixture::Place place = f.place();
        Fixture::Subscriber s = Fixture::subscriberIn(place);
        // The account is fixed because the read, the lock and the writers below all use the
        // literal id 100245.
        s.account = 100245;
        s.summa = 120.50_rub;
        s.chargeStart = QDate::currentDate().addMonths(-2);
        f.subscriber(s);
        // Every subscriber row as one text, taken before any writer runs, so the comparison after
        // the rollback proves that no column of any subscriber changed.
        const QString before =
            session->exec("select string_agg(a::text, ';') from korvel.abonenti a").scalar().toString();

        // The subscriber window's change, begun on the row as read before the other session took it.
        subscribers::SubscriberValues read;
        // The row is copied into `read` column by column under the server's own column names, and
        // `changed` starts as a copy of it, so `modify` receives both the new values and the
        // values as first read.
        const db::Result row = session->exec(subscribers::sql::kSubscriber, {{"id_abonenta", 100245}});
        for (int c = 0; c < row.columnCount(); ++c)
            read.insert(row.columnName(c), row.value(0, c));
        subscribers::SubscriberValues changed = read;
        changed.insert("fio", "СИДОРОВ");
        changed.insert("dolg", "7.25");

        auto other = db.connect();
        // The second session's open transaction keeps the row lock taken by `for update` until its
        // rollback below.
        other->exec("begin");
        other->exec("select 1 from korvel.abonenti where id_abonenta = 100245 for update");
        // A number without a unit is taken by PostgreSQL as milliseconds, so each writer should
        // give up after about 300 ms instead of waiting for the rollback.
        session->setParameter("lock_timeout", "300");
        QElapsedTimer timer;
        timer.start();
        try {
            if (writer == "payment")
                payments::PaymentRecorder(*session).recordPayment(100245, QDate::currentDate(), 350_rub,
                                                                  "Офис");
            else if (writer == "save")
                subscribers::SubscriberStore(*session).modify(100245, changed, read);
            else if (writer == "deletion")
                subscribers::SubscriberDeletion::remove(*session, 100245);
            else
                tariffs::TariffChange(*session).run({place.tariff, "350", std::nullopt, false});
            // Reached only if the writer returned without throwing, which would mean it finished
            // despite the held row.
            QFAIL("the writer did not wait for the row");
        } catch (const db::Error& e) {
            QVERIFY2(e.isLockTimeout(), qPrintable(e.sqlState() + " " + e.message()));
            // The lock time-out must also be classed as `Busy`, so callers that look only at the
            // failure kind treat it as a held row.
            QCOMPARE(db::failureKind(e), db::FailureKind::Busy);
        }
        // 3000 ms leaves ample room over the 300 ms time-out while still catching a writer that
        // waited for the lock.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        // The lock is released only after the timing check, so the elapsed time above covers the
        // wait alone.
        other->exec("rollback");
        QCOMPARE(session->exec("select string_agg(a::text, ';') from korvel.abonenti a").scalar().toString(),
                 before);
        // No payment row may remain; the tariff check below expects the value "300.00", which a
        // finished change to 350 would have replaced.
        QCOMPARE(session->exec("select count(*) from korvel.oplata").scalar().toInt(), 0);
        QCOMPARE(session->exec("select znachenie::text from korvel.tarifi").scalar().toString(),
                 QStringLiteral("300.00"));
    }
};

QTEST_GUILESS_MAIN(TestLockedRows)
#include "test_locked_rows.moc"
