// A restore runs nothing of a backup it has not read: crafted files are refused before a statement
// of them runs, and a plain backup of an office restores on a server that has none of its roles.
#include "setup/schema_installer.h"
#include "tests/backup/backup_test_tools.h"
#include "tests/support/korvelctl_run.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace backuptest;
using namespace testsupport::literals;

using Run = testsupport::KorvelctlRun;

namespace {

const QString kPassword = QStringLiteral("пароль оператора");

// korvelctl with the operator's password in its environment and, when given, a service file.
Run korvelctl(const QStringList& args, const QString& serviceFile = {}) {
    testsupport::KorvelctlOptions options;
    options.environment.insert(QStringLiteral("KORVEL_OPERATOR_PASSWORD"), kPassword);
    if (!serviceFile.isEmpty())
        options.environment.insert(QStringLiteral("PGSERVICEFILE"), serviceFile);
    return testsupport::korvelctl(args, options);
}

QString scalar(db::Session& s, const QString& sql) {
    return s.exec(sql).text(0, 0);
}

// Drops the roles, and what they own or were granted in the databases given, when it goes.
struct RolesToDrop {
    QStringList roles;
    QStringList databases;
    ~RolesToDrop() {
        try {
            for (const QString& database : std::as_const(databases)) {
                if (databasesLike(database).isEmpty())
                    continue;
                auto s = connectTo(database);
                for (const QString& r : std::as_const(roles))
                    s->execIgnoringErrors(QStringLiteral("drop owned by %1").arg(r));
            }
            auto admin = maintenance();
            for (const QString& r : std::as_const(roles))
                admin->execIgnoringErrors(QStringLiteral("drop role if exists %1").arg(r));
        } catch (const db::Error& e) {
            qWarning("roles not dropped: %s", qPrintable(e.message()));
        }
    }
};

} // namespace

class TestRestoreTrust : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // A service file that sends korvelctl to the tests' server as the role.
    QString serviceFor(db::Session& admin, const QString& role) {
        const db::ConnectionSettings live = admin.connectedSettings();
        const QString path = m_dir.filePath(role + QStringLiteral(".conf"));
        writeFile(path, QStringLiteral("[korvel]\nhost=%1\nport=%2\nuser=%3\npassword=%4\n")
                            .arg(live.host)
                            .arg(live.port)
                            .arg(role, kPassword)
                            .toUtf8());
        return path;
    }

private slots:
    // Each crafted file is refused before anything of it runs: the role it would have made a
    // superuser is not one, the file its server command would have made is not there, and no
    // database was made for it. ROLE is an ordinary login role, FILE a path the server may write,
    // SOURCE the database the file is made of.
    void craftedBackupsRefused_data() {
        QTest::addColumn<QString>("craft");
        QTest::addColumn<QString>("afterBackup");
        QTest::addColumn<QString>("said");
        // Harmless in the database it was made in, so that only a restore would run it.
        const QString escalate =
            QStringLiteral("if current_database() <> 'SOURCE' then "
                           "execute 'alter role ROLE superuser'; "
                           "execute 'copy (select 1) to program ''touch FILE'''; end if;");
        QTest::newRow("a CHECK calling a function")
            << "create function korvel.audit(i integer) returns boolean language plpgsql as $$ begin " +
                   escalate +
                   " return true; end $$;"
                   "alter table korvel.gorod add constraint gorod_audit check (korvel.audit(id_gorod));"
                   "insert into korvel.gorod (city) values ('X');"
            << ""
            << "korvel.audit";
        QTest::newRow("a function that runs as its owner")
            << "create function korvel.helper() returns integer language sql security definer as 'select 1';"
            << ""
            << "korvel.helper";
        QTest::newRow("one of ours running other code")
            << "create or replace function korvel.parol_list() returns table (id_parol integer, data_vvoda "
               "date) "
               "language sql stable security definer set search_path = pg_catalog, pg_temp "
               "as $$ select 1, null::date $$;"
            << ""
            << "korvel.parol_list() не такая";
        QTest::newRow("an event trigger")
            << "create function korvel.on_ddl() returns event_trigger language plpgsql as $$ begin " +
                   escalate +
                   " end $$;"
                   "create event trigger korvel_test_ddl on ddl_command_end execute function korvel.on_ddl();"
            << "drop event trigger korvel_test_ddl;"
            << "EVENT TRIGGER";
        QTest::newRow("another schema") << "create schema extra; create table extra.notes (t text);"
                                        << ""
                                        << "extra";
        QTest::newRow("a grant to an unknown role")
            << "create role ROLE_x; grant select on korvel.abonenti to ROLE_x;"
            << "revoke select on korvel.abonenti from ROLE_x; drop role ROLE_x;"
            << "ROLE_x";
    }
    void craftedBackupsRefused() {
        QFETCH(QString, craft);
        QFETCH(QString, afterBackup);
        QFETCH(QString, said);
        testsupport::TestDatabase source;
        auto admin = source.connect();
        const QString role = source.name() + QStringLiteral("_victim");
        RolesToDrop roles{{role}, {}};
        admin->execScript(QStringLiteral("create role %1 login").arg(role));
        const QString marker = QStringLiteral("/tmp/%1.marker").arg(source.name());
        QVERIFY(!QFileInfo::exists(marker));
        const auto fill = [&](QString sql) {
            return sql.replace(QLatin1String("ROLE"), role)
                .replace(QLatin1String("FILE"), marker)
                .replace(QLatin1String("SOURCE"), source.name());
        };
        admin->execScript(fill(craft));
        const QString file = m_dir.filePath(source.name() + QStringLiteral(".backup"));
        QCOMPARE(korvelctl({"backup", file, "--database", source.name()}).status, 0);
        if (!afterBackup.isEmpty())
            admin->execScript(fill(afterBackup));

        const QString target = source.name() + QStringLiteral("_r");
        DatabasesToDrop cleanup({target});
        const Run r = korvelctl({"restore", "--database", target, file});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(fill(said)), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("ничто из него не выполнено")), qPrintable(r.err));
        QCOMPARE(
            scalar(*admin, QStringLiteral("select rolsuper from pg_roles where rolname = '%1'").arg(role)),
            QStringLiteral("f"));
        QVERIFY(!QFileInfo::exists(marker));
        QCOMPARE(databasesLike(target), QStringList());
    }

    // A backup of a register made before the last schema steps is let in and brought up to date.
    void olderRegisterRestoresUpToDate() {
        testsupport::TestDatabase holder;
        auto admin = holder.connect();
        const QString old = holder.name() + QStringLiteral("_old"),
                      target = holder.name() + QStringLiteral("_r");
        DatabasesToDrop cleanup({old, target});
        admin->exec(QStringLiteral("create database %1").arg(old));
        {
            auto s = connectTo(old);
            setup::SchemaInstaller(*s).upgrade(8);
            fillRegister(*s);
            s->exec("insert into korvel.parol (parol) values ('вход')");
        }
        const QString file = m_dir.filePath(old + QStringLiteral(".backup"));
        QCOMPARE(korvelctl({"backup", file, "--database", old}).status, 0);
        const Run r = korvelctl({"restore", "--database", target, file});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("Применён шаг схемы 009_")), qPrintable(r.out));
        // The same rows as the old register brought up to date where it stands, but for the moment
        // its payments count as recorded: the moment each copy gained that column.
        auto inPlace = connectTo(old);
        setup::SchemaInstaller(*inPlace).upgrade();
        auto restored = connectTo(target);
        for (db::Session* s : {inPlace.get(), restored.get()})
            s->exec("update korvel.oplata set recorded_at = null");
        QCOMPARE(registerRows(*restored), registerRows(*inPlace));
        QCOMPARE(scalar(*restored, "select korvel.parol_matches('вход')"), QStringLiteral("t"));
    }

    // An office with an operator and its administrator (who archives) is backed up, and restored on a server
    // that has none of its roles: the restore needs none of them; an operator set up afterwards logs in, pays
    // and reads the archive at once. Restored once more, the copy kept of the register it replaced is closed
    // to the operators.
    void officeRestoresOnNewServer() {
        testsupport::TestDatabase source;
        auto admin = source.connect();
        testsupport::Fixture f(*admin);
        const testsupport::Fixture::Place place = f.place(300_rub);
        const qint64 account = f.subscriber(testsupport::Fixture::subscriberIn(place));
        const QString group = source.name() + QStringLiteral("_ops");
        const QString first = source.name() + QStringLiteral("_op1"),
                      second = source.name() + QStringLiteral("_op2"),
                      later = source.name() + QStringLiteral("_op3");
        const QString target = source.name() + QStringLiteral("_new");
        // The second is the office's administrator, who archives.
        const QString chiefs = source.name() + QStringLiteral("_chiefs");
        RolesToDrop roles{{first, second, later, group, chiefs}, {source.name(), target}};
        DatabasesToDrop cleanup({target});
        QCOMPARE(korvelctl(
                     {"init-db", "--operator", first, "--operator-group", group, "--database", source.name()})
                     .status,
                 0);
        QCOMPARE(korvelctl({"init-db", "--administrator", second, "--admin-group", chiefs, "--database",
                            source.name()})
                     .status,
                 0);
        admin->exec("select korvel.parol_add('вход')");
        Run r = korvelctl(
            {"pay", "--account", QString::number(account), "--amount", "10", "--database", source.name()},
            serviceFor(*admin, first));
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = korvelctl({"archive", "--database", source.name()}, serviceFor(*admin, second));
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QString archive = scalar(*admin, "select imy from korvel.spisarh");
        const QString file = m_dir.filePath(source.name() + QStringLiteral(".backup"));
        QCOMPARE(korvelctl({"backup", file, "--database", source.name()}).status, 0);

        // The new server has none of the office's roles.
        for (const QString& role : {first, second, group, chiefs})
            admin->execScript(QStringLiteral("drop owned by %1; drop role %1;").arg(role));
        r = korvelctl({"restore", "--database", target, file});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("init-db --operator")) || r.out.contains("init-db --operator"),
                 qPrintable(r.out + r.err));
        QCOMPARE(korvelctl({"init-db", "--operator", later, "--operator-group", group, "--database", target})
                     .status,
                 0);

        auto restoredAdmin = connectTo(target);
        db::ConnectionSettings asLater = settingsFor(target);
        asLater.user = later;
        asLater.password = kPassword;
        auto opSession = std::make_unique<db::Session>(asLater);
        opSession->open();
        db::Session& op = *opSession;
        QCOMPARE(scalar(op, "select korvel.parol_matches('вход')"), QStringLiteral("t"));
        r = korvelctl(
            {"pay", "--account", QString::number(account), "--amount", "5,50", "--database", target},
            serviceFor(*admin, later));
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(scalar(op, QStringLiteral("select sum(summa_platega) from korvel.d_oplata%1").arg(archive)),
                 QStringLiteral("10.00"));
        QCOMPARE(
            scalar(op,
                   QStringLiteral("select summa from korvel.abonenti where id_abonenta = %1").arg(account)),
            QStringLiteral("15.50"));
        QCOMPARE(
            scalar(*restoredAdmin,
                   QStringLiteral("select has_schema_privilege('%1', 'korvel', 'CREATE')::text || "
                                  "has_function_privilege('%1', 'korvel.parol_add(text)', 'EXECUTE')::text")
                       .arg(group)),
            QStringLiteral("falsefalse"));
        restoredAdmin.reset();
        opSession.reset();

        // Once more over the restored register, now the group's.
        r = korvelctl({"restore", "--database", target, file});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("Права операторов выданы группам: %1").arg(group)),
                 qPrintable(r.out));
        const QStringList kept = databasesLike(target + QStringLiteral("_before_"));
        QCOMPARE(kept.size(), 1);
        QVERIFY2(r.out.contains(QStringLiteral("dropdb ") + kept.first()), qPrintable(r.out));
        auto server = maintenance();
        QCOMPARE(
            scalar(*server, QStringLiteral("select has_database_privilege('%1', '%2', 'CONNECT')::text || "
                                           "has_database_privilege('%1', '%3', 'CONNECT')::text")
                                .arg(group, kept.first(), target)),
            QStringLiteral("falsetrue"));
    }
};

QTEST_GUILESS_MAIN(TestRestoreTrust)
#include "test_restore_trust.moc"
