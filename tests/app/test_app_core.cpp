// The shell's core: login check, shutdown clean-up with one and two workstations.
#include "app/core/login_check.h"
#include "app/core/shutdown_cleanup.h"
#include "platform/db/error.h"
#include "tests/support/test_database.h"

#include <QtTest>

using app::LoginCheck;
using app::LoginResult;

// Each test slot gets a fresh TestDatabase from init and has it reset in cleanup, so tables
// created in one test do not reach the next.
class TestAppCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;

    // to_regclass yields null for an unknown name instead of raising an error, so this check works
    // both before and after a table or view is dropped.
    bool tableExists(db::Session& s, const QString& t) {
        return s.exec("select to_regclass(:t) is not null", {{"t", t}}).scalar().toBool();
    }
    // Builds a staging pair: a table with korvel.oplata's structure and suffix n, plus a view
    // summing it per id_abonenta. For example, n=4 gives korvel.oplatar4 and korvel.d_oplatar4.
    void makeStaging(db::Session& s, int n) {
        s.exec(QStringLiteral("create table korvel.oplatar%1 (like korvel.oplata)").arg(n));
        s.exec(QStringLiteral("create view korvel.d_oplatar%1 as SELECT id_abonenta, SUM(summa_platega)AS summm "
                              "FROM korvel.oplatar%1 GROUP BY id_abonenta").arg(n));
    }

private slots:
    void init() { m_db = std::make_unique<testsupport::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    // The rows pin LoginCheck::check to exact, case-sensitive, whole-string matching with no
    // trimming. The master code is tried only against an empty list, and any text equal to a
    // stored entry gives Operator.
    void login_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<int>("result");
        // Enum results are stored as int because the data column is declared int and compared that
        // way in login.
        const int refused = int(LoginResult::Refused), op = int(LoginResult::Operator),
                  admin = int(LoginResult::Administrator);
        QTest::newRow("master code, empty list") << "9086" << QStringList{} << admin;
        QTest::newRow("empty list refuses others") << "1234" << QStringList{} << refused;
        QTest::newRow("stored password") << "секрет" << QStringList{"секрет", "x"} << op;
        QTest::newRow("case matters") << "СЕКРЕТ" << QStringList{"секрет"} << refused;
        QTest::newRow("master code with a blank is not master") << "9086 " << QStringList{} << refused;
        QTest::newRow("unless stored so") << "9086 " << QStringList{"9086 "} << op;
        QTest::newRow("whole text only") << "секр" << QStringList{"секрет"} << refused;
        QTest::newRow("empty text") << "" << QStringList{"a"} << refused;
    }
    void login() {
        QFETCH(QString, typed);
        QFETCH(QStringList, passwords);
        QFETCH(int, result);
        QCOMPARE(int(LoginCheck::check(typed, passwords)), result);
    }

    // Inserting the same password twice must raise db::Error, so stored passwords are expected to
    // be unique.
    void passwordsRead() {
        auto s = m_db->connect();
        s->exec(LoginCheck::kInsertSql, {{"parol", "abc"}});
        QCOMPARE(LoginCheck::readPasswords(*s), QStringList{"abc"});
        const db::Params again{{"parol", "abc"}};
        QVERIFY_THROWS_EXCEPTION(db::Error, s->exec(LoginCheck::kInsertSql, again));
    }

    // Suffixes 4, 57 and 99 are dropped, while oplatar100 stays as the inline comment marks it.
    // dropped lists three entries for six created objects, and d_oplatar57 is checked as gone too.
    // The otkl rows inserted for the fixture subscriber must be cleared.
    void lastWorkstationCleansEverything() {
        auto s = m_db->connect();
        makeStaging(*s, 4);
        makeStaging(*s, 57);
        makeStaging(*s, 99);
        s->exec("create table korvel.oplatar100 (x int)"); // outside the range: kept
        testsupport::Fixture f(*s);
        const auto p = f.place();
        testsupport::Fixture::Subscriber sub = testsupport::Fixture::subscriberIn(p);
        f.subscriber(sub);
        s->exec("insert into korvel.otkl select id_abonenta, 0 from korvel.abonenti");
        // Another client of another database does not count.
        db::ConnectionSettings other;
        other.database = "postgres";
        db::Session elsewhere(other);
        elsewhere.open();

        const app::CleanupReport r = app::ShutdownCleanup::run(*s, {});
        QVERIFY(r.countRead);
        QVERIFY(r.wasLast);
        QCOMPARE(r.clientConnections, 1);
        QCOMPARE(r.dropped.size(), 3);
        QVERIFY(!tableExists(*s, "korvel.oplatar4"));
        QVERIFY(!tableExists(*s, "korvel.d_oplatar57"));
        QVERIFY(tableExists(*s, "korvel.oplatar100"));
        QCOMPARE(s->exec("select count(*) from korvel.otkl").scalar().toLongLong(), 0);
    }

    // With two sessions on the test database the run is not last, so only the names passed in are
    // dropped and the other session's oplatar40 survives.
    void otherWorkstationDropsOnlyItsOwnTable() {
        auto mine = m_db->connect();
        auto theirs = m_db->connect();
        makeStaging(*mine, 12);    // this workstation's import
        makeStaging(*theirs, 40);  // another workstation's import in progress
        const app::CleanupReport r = app::ShutdownCleanup::run(*mine, {"korvel.oplatar12"});
        QVERIFY(!r.wasLast);
        QCOMPARE(r.clientConnections, 2);
        QCOMPARE(r.dropped, QStringList{"korvel.oplatar12"});
        QVERIFY(tableExists(*mine, "korvel.oplatar40"));
        QVERIFY(!tableExists(*mine, "korvel.oplatar12"));
    }

    // run gets a session aimed at port 1 with a two-second timeout, so countRead stays false, and
    // the admin session still sees oplatar5.
    void lostConnectionSkipsCleanup() {
        auto s = m_db->connect();
        auto admin = m_db->connect();
        makeStaging(*admin, 5);
        s->close();
        db::ConnectionSettings bad = m_db->settings();
        bad.port = 1; // nothing listens there
        bad.connectTimeoutSeconds = 2;
        db::Session unreachable(bad);
        const app::CleanupReport r = app::ShutdownCleanup::run(unreachable, {"korvel.oplatar5"});
        QVERIFY(!r.countRead);
        QVERIFY(tableExists(*admin, "korvel.oplatar5"));
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The moc include supplies
// meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(TestAppCore)
#include "test_app_core.moc"
