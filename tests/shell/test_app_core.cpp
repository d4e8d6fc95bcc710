// The shell's core: login check, shutdown clean-up with one and two workstations, the main
// lists when the server goes away, the period text on pinned days.
#include "model/clock.h"
#include "platform/db/error.h"
#include "shell/core/login_check.h"
#include "shell/core/shutdown_cleanup.h"
#include "shell/core/workstation.h"
#include "tests/support/test_database.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList columnValues(const db::DataSet& d, const QString& field) {
    QStringList out;
    for (int i = 0; i < d.rowCount(); ++i)
        out << d.value(i, field).toString();
    return out;
}

} // namespace

using shell::LoginCheck;
using shell::LoginResult;

class TestAppCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;

    bool tableExists(db::Session& s, const QString& t) {
        return s.exec("select to_regclass(:t) is not null", {{"t", t}}).scalar().toBool();
    }
    void makeStaging(db::Session& s, int n) {
        s.exec(QStringLiteral("create table korvel.oplatar%1 (like korvel.oplata)").arg(n));
        s.exec(
            QStringLiteral("create view korvel.d_oplatar%1 as SELECT id_abonenta, SUM(summa_platega)AS summm "
                           "FROM korvel.oplatar%1 GROUP BY id_abonenta")
                .arg(n));
    }

private slots:
    void init() { m_db = std::make_unique<testsupport::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void login_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<int>("result");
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

    void passwordsRead() {
        auto s = m_db->connect();
        s->exec(LoginCheck::kInsertSql, {{"parol", "abc"}});
        QCOMPARE(LoginCheck::readPasswords(*s), QStringList{"abc"});
        const db::Params again{{"parol", "abc"}};
        QVERIFY_THROWS_EXCEPTION(db::Error, s->exec(LoginCheck::kInsertSql, again));
    }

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
        // Another client of another database does not count.
        db::ConnectionSettings other;
        other.database = "postgres";
        db::Session elsewhere(other);
        elsewhere.open();

        const shell::CleanupReport r = shell::ShutdownCleanup::run(*s, {});
        QVERIFY(r.countRead);
        QVERIFY(r.wasLast);
        QCOMPARE(r.clientConnections, 1);
        QCOMPARE(r.dropped.size(), 3);
        QVERIFY(!tableExists(*s, "korvel.oplatar4"));
        QVERIFY(!tableExists(*s, "korvel.d_oplatar57"));
        QVERIFY(tableExists(*s, "korvel.oplatar100"));
    }

    void otherWorkstationDropsOnlyItsOwnTable() {
        auto mine = m_db->connect();
        auto theirs = m_db->connect();
        makeStaging(*mine, 12);   // this workstation's import
        makeStaging(*theirs, 40); // another workstation's import in progress
        const shell::CleanupReport r = shell::ShutdownCleanup::run(*mine, {"korvel.oplatar12"});
        QVERIFY(!r.wasLast);
        QCOMPARE(r.clientConnections, 2);
        QCOMPARE(r.dropped, QStringList{"korvel.oplatar12"});
        QVERIFY(tableExists(*mine, "korvel.oplatar40"));
        QVERIFY(!tableExists(*mine, "korvel.oplatar12"));
    }

    void lostConnectionSkipsCleanup() {
        auto s = m_db->connect();
        auto admin = m_db->connect();
        makeStaging(*admin, 5);
        s->close();
        db::ConnectionSettings bad = m_db->settings();
        bad.port = 1; // nothing listens there
        bad.connectTimeoutSeconds = 2;
        db::Session unreachable(bad);
        const shell::CleanupReport r = shell::ShutdownCleanup::run(unreachable, {"korvel.oplatar5"});
        QVERIFY(!r.countRead);
        QVERIFY(!r.succeeded()); // reported, for the main window to show
        QVERIFY(!r.error.isEmpty());
        QVERIFY(tableExists(*admin, "korvel.oplatar5"));
    }

    // A table that cannot be dropped is reported and does not keep the others.
    void refusedDropReportedOthersDropped() {
        auto s = m_db->connect();
        makeStaging(*s, 4);
        makeStaging(*s, 57);
        makeStaging(*s, 60);
        s->exec(
            "create function korvel.keep_57() returns event_trigger language plpgsql as $$ begin"
            " if exists (select 1 from pg_event_trigger_dropped_objects() where object_name = 'oplatar57')"
            " then raise exception 'oplatar57 is in use'; end if; end $$");
        s->exec("create event trigger keep_57 on sql_drop execute function korvel.keep_57()");
        const shell::CleanupReport r = shell::ShutdownCleanup::run(*s, {});
        QVERIFY(r.wasLast);
        QCOMPARE(r.dropped, (QStringList{"korvel.oplatar4", "korvel.oplatar60"}));
        QVERIFY2(r.error.contains("oplatar57 is in use"), qPrintable(r.error));
        QVERIFY(tableExists(*s, "korvel.oplatar57"));
    }

    // With the server gone, a list that cannot follow its master keeps its rows, the lists
    // below it keep theirs, and the failure comes out once; back again, the lists catch up.
    void serverGoneListsKeepRows() {
        {
            auto s = m_db->connect();
            testsupport::Fixture f(*s);
            const int omsk = f.city("ОМСК");
            const int lenina = f.street(omsk, "ЛЕНИНА");
            const int mira = f.street(omsk, "МИРА");
            f.entrance(lenina, 3, 1);
            f.entrance(lenina, 5, 1);
            const int e7 = f.entrance(mira, 7, 1);
            testsupport::Fixture::Subscriber sub;
            sub.tariff = f.tariff(300);
            sub.benefit = f.benefit(0);
            sub.entrance = e7;
            f.subscriber(sub);
        }
        QTemporaryDir dir;
        shell::Workstation ws(m_db->connect(), dir.filePath("dat.ini"), dir.path());
        ws.openLists();
        QCOMPARE(columnValues(ws.streets(), "street"), (QStringList{"ЛЕНИНА", "МИРА"}));
        QCOMPARE(columnValues(ws.entrances(), "n_dom"), (QStringList{"3", "5"}));
        QSignalSpy failed(&ws, &shell::Workstation::failed);

        // The database refuses new connections, as a stopped server would.
        db::ConnectionSettings elsewhere = m_db->settings();
        elsewhere.database = "postgres";
        auto admin = std::make_unique<db::Session>(elsewhere);
        admin->open();
        admin->exec(QStringLiteral("alter database \"%1\" allow_connections false").arg(m_db->name()));
        admin->exec("select pg_terminate_backend(:p, 5000)", {{"p", ws.session().backendPid()}});
        ws.streets().setCurrentRow(1); // МИРА
        QCOMPARE(failed.count(), 1);
        QVERIFY(!failed.at(0).at(0).value<db::Error>().message().isEmpty());
        QCOMPARE(columnValues(ws.entrances(), "n_dom"), (QStringList{"3", "5"}));
        QCOMPARE(ws.subscribers().rowCount(), 0);
        QVERIFY(!ws.showEntrancesOfCity());
        QCOMPARE(failed.count(), 2);
        QCOMPARE(ws.entranceMode(), shell::EntranceMode::ByStreet);
        QCOMPARE(columnValues(ws.entrances(), "n_dom"), (QStringList{"3", "5"}));

        admin->exec(QStringLiteral("alter database \"%1\" allow_connections true").arg(m_db->name()));
        ws.refreshLists();
        QCOMPARE(columnValues(ws.entrances(), "n_dom"), (QStringList{"7"}));
        QCOMPARE(ws.subscribers().rowCount(), 1);
        QCOMPARE(failed.count(), 2);
    }

    // The period text on pinned days, charging in arrears by default (no dat.ini).
    void periodTextOnPinnedDays_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("monthsIndex");
        QTest::addColumn<QString>("text");
        QTest::newRow("31 Jan") << QDate(2025, 1, 31) << 0 << "Декабрь 2024г. ";
        QTest::newRow("29 Feb, three months")
            << QDate(2024, 2, 29) << 1 << "Ноябрь Декабрь 2023г. Январь 2024г. ";
        QTest::newRow("31 Dec") << QDate(2024, 12, 31) << 0 << "Ноябрь 2024г. ";
    }
    void periodTextOnPinnedDays() {
        QFETCH(QDate, today);
        QFETCH(int, monthsIndex);
        QFETCH(QString, text);
        const model::Clock::Pin pin(today);
        QCOMPARE(model::Clock::today(), today);
        QTemporaryDir dir;
        shell::Workstation ws(m_db->connect(), dir.filePath("dat.ini"), dir.path());
        if (monthsIndex)
            ws.settings().setMonthsIndex(monthsIndex);
        ws.refreshPeriod();
        QCOMPARE(ws.periodText(), text);
    }
};

QTEST_GUILESS_MAIN(TestAppCore)
#include "test_app_core.moc"
