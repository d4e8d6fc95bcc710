// The transaction runner: a unit of work that lost a deadlock or a serialization conflict is run
// once more from the start, a second loss is told in the operator's words, and nothing else is
// run again.
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/db/transaction_runner.h"
#include "tests/support/test_database.h"

#include <QtTest>
#include <latch>
#include <thread>

namespace {

// The tables this test makes are its own, in the schema public: its sessions look there (a
// program's session looks in the catalog only and names the register's objects in full).
std::unique_ptr<db::Session> scratchSession(const testsupport::TestDatabase& db) {
    auto s = db.connect();
    s->setParameter(QStringLiteral("search_path"), QStringLiteral("public"));
    return s;
}

const QRegularExpression kRetryNote(QStringLiteral("run again after a conflict"));

} // namespace

class TestTransactionRunner : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_s;

    qint64 rows() { return m_s->exec("select count(*) from t").scalar().toLongLong(); }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_s = scratchSession(*m_db);
        m_s->exec("create table t (id serial primary key, attempt int not null)");
    }
    void cleanup() {
        m_s.reset();
        m_db.reset();
    }

    // Each attempt writes a row and then fails `failures` times with `state`; a failed attempt
    // must leave no row, a retried one exactly one.
    void failedAttempts_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("insideOuter");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<qint64>("rowsAfter");
        QTest::addColumn<QString>("error"); // empty: committed
        QTest::newRow("deadlock once") << "40P01" << 1 << false << 2 << qint64(1) << "";
        QTest::newRow("serialization failure once") << "40001" << 1 << false << 2 << qint64(1) << "";
        QTest::newRow("deadlock twice") << "40P01" << 2 << false << 2 << qint64(0) << db::conflictText();
        QTest::newRow("serialization failure, then deadlock")
            << "40001" << 2 << false << 2 << qint64(0) << db::conflictText();
        QTest::newRow("other failure is not run again")
            << "23505" << 1 << false << 1 << qint64(0) << "refused";
        QTest::newRow("inside an open transaction") << "40P01" << 1 << true << 1 << qint64(0) << "refused";
        QTest::newRow("no failure") << "" << 0 << false << 1 << qint64(1) << "";
    }
    void failedAttempts() {
        QFETCH(QString, state);
        QFETCH(int, failures);
        QFETCH(bool, insideOuter);
        QFETCH(int, attempts);
        QFETCH(qint64, rowsAfter);
        QFETCH(QString, error);
        if (attempts > 1)
            QTest::ignoreMessage(QtWarningMsg, kRetryNote);
        else
            QTest::failOnWarning(kRetryNote);
        std::optional<db::Transaction> outer;
        if (insideOuter)
            outer.emplace(*m_s);
        int made = 0;
        QString thrown;
        QString thrownState;
        try {
            const int value = db::runTransaction(*m_s, [&] {
                ++made;
                m_s->exec("insert into t (attempt) values (:a)", {{"a", made}});
                if (made <= failures)
                    throw db::Error(QStringLiteral("refused"), made == 2 ? QStringLiteral("40P01") : state);
                return made;
            });
            QCOMPARE(value, attempts);
        } catch (const db::Error& e) {
            thrown = e.message();
            thrownState = e.sqlState();
        }
        if (outer)
            outer->commit();
        QCOMPARE(made, attempts);
        QCOMPARE(thrown, error);
        if (!error.isEmpty())
            QVERIFY(!thrownState.isEmpty()); // the server's state is kept for the caller
        QCOMPARE(rows(), rowsAfter);
        if (rowsAfter == 1)
            QCOMPARE(m_s->exec("select attempt from t").scalar().toInt(), attempts);
        QCOMPARE(m_s->transactionDepth(), 0);
    }

    // A real deadlock: each session takes one lock and then wants the other's. The server ends
    // one of them; the runner runs that one again, which then waits for the other and commits.
    void deadlockRunAgain() {
        QTest::ignoreMessage(QtWarningMsg, kRetryNote);
        std::latch bothHoldFirst(2);
        int made[2] = {0, 0};
        QString failures[2];
        auto work = [&](int me) {
            auto session = scratchSession(*m_db);
            const int first = me == 0 ? 1 : 2, second = me == 0 ? 2 : 1;
            try {
                db::runTransaction(*session, [&] {
                    ++made[me];
                    session->exec("select pg_advisory_xact_lock(:k)", {{"k", first}});
                    if (made[me] == 1)
                        bothHoldFirst.arrive_and_wait();
                    session->exec("select pg_advisory_xact_lock(:k)", {{"k", second}});
                    session->exec("insert into t (attempt) values (:a)", {{"a", made[me]}});
                });
            } catch (const db::Error& e) {
                failures[me] = e.message();
            }
        };
        std::thread a(work, 0), b(work, 1);
        a.join();
        b.join();
        QCOMPARE(failures[0], QString());
        QCOMPARE(failures[1], QString());
        QCOMPARE(made[0] + made[1], 3); // one of them twice
        QCOMPARE(rows(), qint64(2));
        QCOMPARE(
            m_s->exec("select string_agg(attempt::text, ' ' order by attempt) from t").scalar().toString(),
            QStringLiteral("1 2"));
    }
};

QTEST_GUILESS_MAIN(TestTransactionRunner)
#include "test_transaction_runner.moc"
