// The session: typed values and nulls, errors with their SQLSTATE, transactions, reconnecting.
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "tests/support/test_database.h"

#include <QtTest>
#include <clocale>

class TestSession : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_s;

private slots:
    // Values are read the same in a locale whose decimal separator is a comma.
    void initTestCase() { QVERIFY(setlocale(LC_NUMERIC, "ru_RU.UTF-8")); }

    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_s = m_db->connect();
        m_s->exec("create table t (id serial primary key, name varchar(10) unique, amount numeric(12,2))");
    }
    void cleanup() {
        m_s.reset();
        m_db.reset();
    }

    void typedValuesRoundTrip_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("bigint") << "bigint" << QVariant(qint64(9000000000123));
        QTest::newRow("int") << "integer" << QVariant(qint64(-5));
        QTest::newRow("double") << "double precision" << QVariant(0.1);
        QTest::newRow("numeric kopecks") << "numeric(12,2)" << QVariant(123.45);
        QTest::newRow("numeric fraction") << "numeric" << QVariant(123.456);
        QTest::newRow("double exponent") << "double precision" << QVariant(1.5e-7);
        QTest::newRow("text") << "varchar(50)" << QVariant(QStringLiteral("ИВАНОВ 'И.И.'; --"));
        QTest::newRow("date") << "date" << QVariant(QDate(2017, 1, 10));
        QTest::newRow("bool") << "boolean" << QVariant(false);
        QTest::newRow("null int") << "integer" << QVariant();
        QTest::newRow("null text") << "text" << QVariant();
    }
    void typedValuesRoundTrip() {
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        const db::Result r = m_s->exec(QStringLiteral("select cast(:v as %1) as v").arg(type), {{"v", value}});
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(r.isNull(0, 0), !value.isValid());
        QCOMPARE(r.value(0, "V"), value); // column names are matched without case
    }

    void errorsCarryStateAndMessage() {
        m_s->exec("insert into t(name) values (:n)", {{"n", "A"}});
        try {
            m_s->exec("insert into t(name) values (:n)", {{":n", "A"}});
            QFAIL("duplicate accepted");
        } catch (const db::Error& e) {
            QVERIFY(e.isUniqueViolation());
            QVERIFY(e.message().contains("t_name_key"));
        }
        QVERIFY_THROWS_EXCEPTION(db::Error, m_s->exec("select :missing"));
        QVERIFY(!m_s->execIgnoringErrors("drop table no_such_table"));
        QCOMPARE(m_s->exec("select count(*) from t").scalar().toLongLong(), 1);
    }

    void transactionRollsBackUnlessCommitted() {
        {
            db::Transaction tx(*m_s);
            m_s->exec("insert into t(name) values ('lost')");
        }
        {
            db::Transaction tx(*m_s);
            m_s->exec("insert into t(name) values ('kept')");
            tx.commit();
        }
        const db::Result r = m_s->exec("select name from t");
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(r.text(0, 0), QStringLiteral("kept"));
    }

    void reconnectsAfterServerClosedConnection() {
        const int pid = m_s->backendPid();
        auto admin = m_db->connect();
        admin->exec("select pg_terminate_backend(:p)", {{"p", pid}});
        // The next statement finds the connection gone, connects again and runs.
        QCOMPARE(m_s->exec("select 41 + 1").scalar().toLongLong(), 42);
        QVERIFY(m_s->backendPid() != pid);
    }

    void lostConnectionInsideTransactionIsReported() {
        auto admin = m_db->connect();
        db::Transaction tx(*m_s);
        m_s->exec("insert into t(name) values ('half')");
        admin->exec("select pg_terminate_backend(:p)", {{"p", m_s->backendPid()}});
        QVERIFY_THROWS_EXCEPTION(db::Error, m_s->exec("insert into t(name) values ('other')"));
    }

    void refusedConnectionGivesLibraryMessage() {
        db::ConnectionSettings s = m_db->settings();
        s.password = "wrong";
        db::Session bad(s);
        try {
            bad.open();
            QFAIL("connected with a wrong password");
        } catch (const db::Error& e) {
            // The server's own refusal, in whatever language it speaks, names the user.
            QVERIFY2(e.message().contains(s.user), qPrintable(e.message()));
        }
        QVERIFY(!bad.isOpen());
    }

    void copyIn() {
        m_s->exec("create table c (a int, b text)");
        m_s->copyIn("copy c from stdin", QStringLiteral("1\tраз\n2\t\\N\n").toUtf8());
        const db::Result r = m_s->exec("select a, b from c order by a");
        QCOMPARE(r.rowCount(), 2);
        QCOMPARE(r.text(0, 1), QStringLiteral("раз"));
        QVERIFY(r.isNull(1, 1));
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
