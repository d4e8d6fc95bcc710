// The shell's core: login check, the main lists when the server goes away, the period text on pinned days.
#include "billing/clock.h"
#include "platform/db/error.h"
#include "setup/schema_installer.h"
#include "shell/core/login_check.h"
#include "shell/core/workstation.h"
#include "tests/support/dataset_values.h"
#include "tests/support/test_database.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using shell::LoginCheck;
using shell::LoginResult;
using testsupport::columnValues;
using namespace testsupport::literals;

class TestAppCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;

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
    // The typed text against the passwords stored (hashed) in the register, compared by the server.
    void login() {
        QFETCH(QString, typed);
        QFETCH(QStringList, passwords);
        QFETCH(int, result);
        auto s = m_db->connect();
        for (const QString& p : passwords)
            s->exec(LoginCheck::kInsertSql, {{"parol", p}});
        QCOMPARE(int(LoginCheck::check(*s, typed)), result);
    }

    // A stored password is a salted hash, never the text; duplicates and over-long passwords are
    // still refused as the unique key and the 15-character column refused them.
    void passwordsStoredAsHashes() {
        auto s = m_db->connect();
        s->exec(LoginCheck::kInsertSql, {{"parol", "abc"}});
        s->exec(LoginCheck::kInsertSql, {{"parol", "abd"}});
        const db::Result stored = s->exec("select parol from korvel.parol order by id_parol");
        QCOMPARE(stored.rowCount(), 2);
        const QStringList typed{"abc", "abd"};
        for (int i = 0; i < 2; ++i) {
            const QString hash = stored.text(i, 0);
            QVERIFY2(hash.startsWith("$2a$"), qPrintable(hash));
            // The hash is of the typed text (the server makes it again from the typed text and the
            // stored salt) and is not the text (a random salt may hold any letters by chance).
            QVERIFY(hash != typed[i]);
            QCOMPARE(s->exec("select korvel.parol_hash(:typed, :hash)", {{"typed", typed[i]}, {"hash", hash}})
                         .scalar()
                         .toString(),
                     hash);
        }
        const auto sqlState = [&](const QString& password) {
            try {
                s->exec(LoginCheck::kInsertSql, {{"parol", password}});
            } catch (const db::Error& e) {
                return e.sqlState();
            }
            return QString();
        };
        QCOMPARE(sqlState("abc"), QStringLiteral("23505"));
        QCOMPARE(sqlState("ABC"), QString());
        QCOMPARE(sqlState("123456789012345"), QString());
        QCOMPARE(sqlState("1234567890123456"), QStringLiteral("22001"));
        QCOMPARE(s->exec("select count(*) from korvel.parol").scalar().toLongLong(), 4);
    }

    // Passwords stored in clear by an older register are hashed by the schema step and still
    // admit their operators, exactly as before; the first login hashes them anew at today's cost.
    void plainPasswordsMigrated() {
        auto s = m_db->connect();
        const QString db = "korvel_test_plain_" + QString::number(QCoreApplication::applicationPid());
        s->exec("set client_min_messages = warning");
        s->exec(QStringLiteral("drop database if exists %1").arg(db));
        s->exec(QStringLiteral("create database %1").arg(db));
        const auto dropOld =
            qScopeGuard([&] { s->exec(QStringLiteral("drop database if exists %1 with (force)").arg(db)); });
        {
            db::Session old(db);
            old.open();
            setup::SchemaInstaller installer(old);
            installer.upgrade(6);
            old.exec("insert into korvel.parol(parol) values ('секрет'), ('9086 '), (null)");
            QVERIFY(installer.upgrade().contains("007_password_hashes.sql"));
            QCOMPARE(
                old.exec("select count(*) from korvel.parol where parol like '$2a$%'").scalar().toLongLong(),
                2);
            QCOMPARE(int(LoginCheck::check(old, "секрет")), int(LoginResult::Operator));
            QCOMPARE(int(LoginCheck::check(old, "9086 ")), int(LoginResult::Operator));
            QCOMPARE(int(LoginCheck::check(old, "СЕКРЕТ")), int(LoginResult::Refused));
            // Hashed at fewer rounds then, each is hashed anew at 2^10 when its password is typed.
            QCOMPARE(old.exec("select string_agg(left(parol, 7), ' ' order by id_parol) from korvel.parol")
                         .text(0, 0),
                     QStringLiteral("$2a$10$ $2a$10$"));
            QCOMPARE(int(LoginCheck::check(old, "секрет")), int(LoginResult::Operator));
        }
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
            sub.tariff = f.tariff(300_rub);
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
        const billing::Clock::Pin pin(today);
        QCOMPARE(billing::Clock::today(), today);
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
