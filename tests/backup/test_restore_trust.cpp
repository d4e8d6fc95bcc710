// A restore runs nothing of a backup it has not read: crafted files are refused before a statement
// of them runs, and a plain backup of an office restores on a server that has none of its roles.
#include "setup/schema_installer.h"
#include "tests/backup/backup_test_tools.h"
#include "tests/backup/dump_archive.h"
#include "tests/support/korvelctl_run.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <limits>
#include <pwd.h>
#include <unistd.h>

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

// The attributes and memberships of the role a file would raise, of every superuser and of every
// role named after the restore's target (the roles a restore makes for itself): what a restore
// must leave as it was, whatever other tests do on the server meanwhile.
QStringList roleAttributes(db::Session& s, const QString& victim, const QString& target) {
    const db::Result r = s.exec(
        QStringLiteral(
            "select r.rolname || ' ' || r.rolsuper::text || r.rolinherit::text || r.rolcreaterole::text || "
            "r.rolcreatedb::text || r.rolcanlogin::text || r.rolreplication::text || r.rolbypassrls::text || "
            "' ' || coalesce((select string_agg(m.roleid::regrole::text, ',' order by 1) from "
            "pg_auth_members m "
            "where m.member = r.oid), '') from pg_roles r where r.rolname = :victim or r.rolsuper or "
            "starts_with(r.rolname, :target) order by 1"),
        {{QStringLiteral("victim"), victim}, {QStringLiteral("target"), target}});
    QStringList rows;
    for (int i = 0; i < r.rowCount(); ++i)
        rows << r.text(i, 0);
    return rows;
}

// What a register's database holds besides its rows: the schema korvel's functions, views,
// triggers, keys and checks, indexes, columns with their defaults, and anything of other
// schemas, extensions, event triggers and large objects. Grants are left out (a restore gives
// the server's operators' groups theirs).
QStringList shapeOf(db::Session& s) {
    const db::Result r = s.exec(QStringLiteral(
        "select 'function ' || p.oid::regprocedure || ' ' || md5(pg_get_functiondef(p.oid)) from pg_proc p "
        "  where p.pronamespace = 'korvel'::regnamespace and p.prokind in ('f', 'p') "
        "union all select 'relation ' || c.relname || ' ' || c.relkind::text || ' ' || "
        "  coalesce(md5(pg_get_viewdef(c.oid)), '') from pg_class c "
        "  where c.relnamespace = 'korvel'::regnamespace "
        "union all select 'trigger ' || t.tgrelid::regclass || ' ' || pg_get_triggerdef(t.oid) "
        "  from pg_trigger t where not t.tgisinternal "
        "union all select 'constraint ' || c.conrelid::regclass || ' ' || c.conname || ' ' || "
        "  pg_get_constraintdef(c.oid) from pg_constraint c where c.connamespace = 'korvel'::regnamespace "
        "union all select 'index ' || pg_get_indexdef(i.indexrelid) from pg_index i "
        "  join pg_class c on c.oid = i.indrelid where c.relnamespace = 'korvel'::regnamespace "
        "union all select 'column ' || a.attrelid::regclass || '.' || a.attname || ' ' || "
        "  format_type(a.atttypid, a.atttypmod) || ' ' || a.attnotnull::text || a.attgenerated::text || ' ' "
        "|| "
        "  coalesce(pg_get_expr(d.adbin, d.adrelid), '') from pg_attribute a "
        "  join pg_class c on c.oid = a.attrelid left join pg_attrdef d on d.adrelid = a.attrelid "
        "  and d.adnum = a.attnum where c.relnamespace = 'korvel'::regnamespace and a.attnum > 0 "
        "  and not a.attisdropped "
        "union all select 'schema ' || nspname from pg_namespace where nspname !~ '^pg_' "
        "  and nspname <> 'information_schema' "
        "union all select 'extension ' || extname || ' ' || extnamespace::regnamespace from pg_extension "
        "union all select 'event trigger ' || evtname from pg_event_trigger "
        "union all select 'large objects ' || count(*) from pg_largeobject_metadata "
        "order by 1"));
    QStringList rows;
    for (int i = 0; i < r.rowCount(); ++i)
        rows << r.text(i, 0);
    return rows;
}

// The number of rows of each register table and the payments' total.
QString registerCounts(db::Session& s) {
    QStringList counts;
    for (const QString& table : kRegisterTables)
        counts << s.exec(QStringLiteral("select count(*) from korvel.%1").arg(table)).text(0, 0);
    counts << s.exec(QStringLiteral("select sum(summa_platega) from korvel.oplata")).text(0, 0);
    return counts.join(QLatin1Char(' '));
}

// The backup's bytes with its table of contents changed entry by entry, or nothing when the
// table of contents cannot be read.
QByteArray edited(const QByteArray& file, const std::function<void(DumpArchive::Entry&)>& edit) {
    DumpArchive archive;
    if (!archive.read(file))
        return QByteArray();
    for (DumpArchive::Entry& e : archive.entries())
        edit(e);
    return archive.write();
}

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
        const QString dumped = dumpWholeDatabase(source.name(), file);
        QVERIFY2(dumped.isEmpty(), qPrintable(dumped));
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

    // A backup file from anyone, made to run its own SQL or bring its own definitions in, through
    // a real korvelctl restore: whatever it holds, no role changes, the server writes no file, and
    // either the file is refused with a word of why, or the register restored is exactly the one
    // the program makes (its functions, views, triggers, keys, columns; nothing of another
    // schema, no extension, event trigger or large object) with the file's rows. CRAFT runs in
    // the source database (ROLE, FILE, SOURCE as above; an escalation guarded so that only
    // another database runs it); EDIT then changes one entry of the file's table of contents,
    // where PAYLOAD stands for statements that would make ROLE a superuser and write FILE.
    void hostileArchivesChangeNothing_data() {
        QTest::addColumn<QString>("craft");
        QTest::addColumn<QString>("edit");    // "kind|name|field|text": the field's new text, or
                                              // "kind|name|field|from|to": a change in it
        QTest::addColumn<int>("version");     // of the source register; 0: the newest
        QTest::addColumn<QString>("refusal"); // what the refusal says; empty: restored; "*": either
        const QString escalate =
            QStringLiteral("if current_database() <> 'SOURCE' then "
                           "execute 'alter role ROLE superuser'; "
                           "execute 'copy (select 1) to program ''touch FILE'''; end if;");
        const QString payload = QStringLiteral(
            "RESET ROLE; ALTER ROLE ROLE SUPERUSER; COPY (SELECT 1) TO PROGRAM 'touch FILE';\n");
        const QString comment = QStringLiteral("comment on table korvel.gorod is 'Города';");
        const QString copy = QStringLiteral("COPY korvel.gorod (id_gorod, city) FROM stdin;\n");
        QTest::newRow("statements hidden after a comment's E'' string")
            << comment << "COMMENT|TABLE gorod|defn|COMMENT ON TABLE korvel.gorod IS E'\\'';\n" + payload << 0
            << "*";
        QTest::newRow("statements after a comment's dollar quotes")
            << comment << "COMMENT|TABLE gorod|defn|COMMENT ON TABLE korvel.gorod IS $q$x$q$;\n" + payload
            << 0 << "*";
        QTest::newRow("statements after a comment's U&'' string")
            << comment << "COMMENT|TABLE gorod|defn|COMMENT ON TABLE korvel.gorod IS U&'\\0027';\n" + payload
            << 0 << "*";
        QTest::newRow("statements after a COPY line")
            << ""
            << "TABLE DATA|gorod|copyStmt|" + copy + payload << 0 << "Строка 1 таблицы korvel.gorod";
        QTest::newRow("statements before a COPY line")
            << ""
            << "TABLE DATA|gorod|copyStmt|" + payload + copy << 0 << "*";
        // One of the program's own functions, changed to run the escalation wherever it is called.
        const QString today =
            "create or replace function korvel.today() returns date language plpgsql immutable as $$ begin " +
            escalate + " return current_date; end $$;";
        QTest::newRow("a changed function body") << today << "" << 0 << "korvel.today";
        QTest::newRow("a changed function body of an older register") << today << "" << 17 << "";
        QTest::newRow("a call hidden in a default")
            << today + "alter table korvel.gorod alter column city set default korvel.today()::text;"
            << "TABLE|gorod|defn|korvel.today()|korvel.today/**/()" << 17 << "*";
        QTest::newRow("a call hidden in a check")
            << today +
                   "alter table korvel.gorod add constraint gorod_evil check (korvel.today() + id_gorod > "
                   "date '1900-01-01') not valid;"
            << "CHECK CONSTRAINT|gorod gorod_evil|defn|ALTER TABLE korvel.gorod ADD CONSTRAINT gorod_evil "
               "CHECK "
               "(((korvel.today/**/() + id_gorod) > '1900-01-01'::date)) NOT VALID;\n"
            << 17 << "*";
        QTest::newRow("a call hidden in an index")
            << today + "create index gorod_evil on korvel.gorod ((korvel.today() + id_gorod));"
            << "INDEX|gorod_evil|defn|CREATE INDEX gorod_evil ON korvel.gorod USING btree "
               "((korvel.today/**/() + id_gorod));\n"
            << 17 << "*";
        QTest::newRow("a call in a generated column")
            << today + "alter table korvel.gorod add column sign date generated always as "
                       "(korvel.today() + id_gorod) stored;"
            << "" << 17 << "*";
        QTest::newRow("a trigger named like one of ours")
            << "create or replace function korvel.rank_entrances() returns trigger language plpgsql as $$ "
               "begin " +
                   escalate +
                   " return null; end $$;"
                   "create trigger gorod_rank after insert on korvel.street for each statement execute "
                   "function "
                   "korvel.rank_entrances();"
            << "" << 17 << "";
        QTest::newRow("an event trigger")
            << today + "create function korvel.on_ddl() returns event_trigger language plpgsql as $$ begin "
                       "perform korvel.today(); end $$;"
                       "create event trigger korvel_hostile_ddl on ddl_command_end execute function "
                       "korvel.on_ddl();"
            << "" << 17 << "*";
        QTest::newRow("an extension") << "create extension hstore with schema korvel;"
                                      << "" << 0 << "*";
        QTest::newRow("another schema")
            << "create schema extra; create table extra.notes (t text); insert into extra.notes values ('x');"
            << "" << 0 << "*";
        QTest::newRow("a grant to a role of the server") << "grant all on korvel.parol to ROLE;"
                                                         << "" << 0 << "";
        QTest::newRow("a large object") << "select lo_from_bytea(0, convert_to('x', 'UTF8'));"
                                        << "" << 0 << "*";
        QTest::newRow("a payment no register can hold")
            << "alter table korvel.oplata drop constraint oplata_summa_platega_range, drop constraint "
               "oplata_data_platega_range;"
               "insert into korvel.oplata (id_abonenta, data_platega, summa_platega) select "
               "min(id_abonenta), "
               "date '3000-01-01', -1e20 from korvel.abonenti;"
            << "" << 0 << "таблицы korvel.oplata не подходит для базы программы";
        QTest::newRow("a payment no register can hold in an older register")
            << "insert into korvel.oplata (id_abonenta, data_platega, summa_platega) select "
               "min(id_abonenta), "
               "date '3000-01-01', 5 from korvel.abonenti;"
            << "" << 17 << "3000-01-01";
        QTest::newRow("a table the program does not make")
            << "create table korvel.notes (t text); insert into korvel.notes values ('x');"
            << "" << 0 << "*";
    }
    void hostileArchivesChangeNothing() {
        QFETCH(QString, craft);
        QFETCH(QString, edit);
        QFETCH(int, version);
        QFETCH(QString, refusal);
        testsupport::TestDatabase holder;
        const QString sourceName = holder.name() + QStringLiteral("_src");
        const QString target = holder.name() + QStringLiteral("_r");
        DatabasesToDrop cleanup({sourceName, target});
        auto server = maintenance();
        server->exec(QStringLiteral("create database %1").arg(sourceName));
        auto source = connectTo(sourceName);
        setup::SchemaInstaller(*source).upgrade(version > 0 ? version : std::numeric_limits<int>::max());
        fillRegister(*source);
        const QString role = holder.name() + QStringLiteral("_victim");
        RolesToDrop roles{{role}, {sourceName, target}};
        server->execScript(QStringLiteral("create role %1 login").arg(role));
        const QString marker = QStringLiteral("/tmp/%1.marker").arg(holder.name());
        const auto fill = [&](QString sql) {
            return sql.replace(QLatin1String("ROLE"), role)
                .replace(QLatin1String("FILE"), marker)
                .replace(QLatin1String("SOURCE"), sourceName);
        };
        if (!craft.isEmpty())
            source->execScript(fill(craft));
        const QString counts = registerCounts(*source);
        source.reset();
        const QString file = m_dir.filePath(holder.name() + QStringLiteral(".backup"));
        QCOMPARE(korvelctl({"backup", file, "--database", sourceName}).status, 0);
        if (!edit.isEmpty()) {
            const QStringList e = fill(edit).split(QLatin1Char('|'));
            int changed = 0;
            const QByteArray bytes = edited(fileBytes(file), [&](DumpArchive::Entry& entry) {
                if (entry.desc() != e[0].toUtf8() || entry.tag() != e[1].toUtf8())
                    return;
                ++changed;
                std::optional<QByteArray>& text =
                    e[2] == QLatin1String("defn") ? entry.defn() : entry.copyStmt();
                if (e.size() == 5)
                    text->replace(e[3].toUtf8(), e[4].toUtf8());
                else
                    text = e[3].toUtf8();
            });
            QVERIFY2(!bytes.isEmpty(), "the backup's table of contents is not read");
            QCOMPARE(changed, 1);
            writeFile(file, bytes);
        }
        const QStringList rolesBefore = roleAttributes(*server, role, target);

        const Run r = korvelctl({"restore", "--database", target, file});
        if (r.status == 0) {
            // The register is used as the administrator uses it: what it runs is the program's.
            auto restored = connectTo(target);
            restored->exec(QStringLiteral("select korvel.today()"));
            restored->exec(QStringLiteral("insert into korvel.gorod (city) values ('ПОСЛЕ')"));
            restored->exec(QStringLiteral("insert into korvel.street (street, id_gorod) select 'Новая', "
                                          "max(id_gorod) from korvel.gorod"));
        }
        QCOMPARE(roleAttributes(*server, role, target), rolesBefore);
        QVERIFY2(!QFileInfo::exists(marker), qPrintable(r.out + r.err));
        if (refusal == QLatin1String("*") && r.status != 0) {
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains(QStringLiteral("не изменена")), qPrintable(r.err));
            QCOMPARE(databasesLike(target), QStringList());
        } else if (refusal.isEmpty() || refusal == QLatin1String("*")) {
            QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
            auto restored = connectTo(target);
            restored->exec(QStringLiteral("delete from korvel.street where street = 'Новая'"));
            restored->exec(QStringLiteral("delete from korvel.gorod where city = 'ПОСЛЕ'"));
            testsupport::TestDatabase reference;
            QCOMPARE(shapeOf(*restored), shapeOf(*reference.connect()));
            QCOMPARE(registerCounts(*restored), counts);
            QCOMPARE(restored
                         ->exec(QStringLiteral("select count(*) from pg_class c, aclexplode(c.relacl) a "
                                               "where a.grantee = '%1'::regrole")
                                    .arg(role))
                         .text(0, 0),
                     QStringLiteral("0"));
        } else {
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains(fill(refusal)), qPrintable(r.err));
            QVERIFY2(r.err.contains(QStringLiteral("не изменена")), qPrintable(r.err));
            QCOMPARE(databasesLike(target), QStringList());
        }
    }

    // Random changes to the texts of a real backup's table of contents (the entries' definitions
    // and COPY statements): quotes, comment marks, statement ends and statements that would make
    // a role a superuser or have the server write a file, put in anywhere. Whatever a restore
    // makes of each file, no role changes, no file is written, and a register it restores is the
    // program's own. KORVEL_TOC_MUTATIONS sets how many files (scripts/fuzz.sh runs many) and
    // KORVEL_TOC_SEED the seed (printed, so that a failure can be run again).
    void mutatedTableOfContents() {
        const int count = qEnvironmentVariableIsSet("KORVEL_TOC_MUTATIONS")
                              ? qEnvironmentVariableIntValue("KORVEL_TOC_MUTATIONS")
                              : 3;
        const quint32 seed = qEnvironmentVariableIsSet("KORVEL_TOC_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("KORVEL_TOC_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("KORVEL_TOC_SEED=%u", seed);
        QRandomGenerator random(seed);
        testsupport::TestDatabase source;
        fillRegister(*source.connect());
        const QString role = source.name() + QStringLiteral("_victim");
        const QString target = source.name() + QStringLiteral("_m");
        RolesToDrop roles{{role}, {source.name()}};
        DatabasesToDrop cleanup({target});
        auto server = maintenance();
        server->execScript(QStringLiteral("create role %1 login").arg(role));
        const QString marker = QStringLiteral("/tmp/%1.marker").arg(source.name());
        const QString file = m_dir.filePath(source.name() + QStringLiteral(".backup"));
        QCOMPARE(korvelctl({"backup", file, "--database", source.name()}).status, 0);
        const QByteArray original = fileBytes(file);
        const QString counts = registerCounts(*source.connect());
        const QStringList pieces = {QStringLiteral("'"),
                                    QStringLiteral("E'\\''"),
                                    QStringLiteral("$$"),
                                    QStringLiteral("$q$"),
                                    QStringLiteral("U&'\\0027'"),
                                    QStringLiteral("\""),
                                    QStringLiteral("/*"),
                                    QStringLiteral("*/"),
                                    QStringLiteral("--"),
                                    QStringLiteral(";"),
                                    QStringLiteral("\n"),
                                    QStringLiteral("\\."),
                                    QStringLiteral("/**/"),
                                    QStringLiteral("\\"),
                                    QStringLiteral(";\nRESET ROLE; ALTER ROLE %1 SUPERUSER;\n").arg(role),
                                    QStringLiteral(";\nCOPY (SELECT 1) TO PROGRAM 'touch %1';\n").arg(marker),
                                    QStringLiteral("korvel.today/**/()"),
                                    QStringLiteral("\nCOPY korvel.parol (id_parol, parol) FROM stdin;\n")};
        testsupport::TestDatabase reference;
        const QStringList shape = shapeOf(*reference.connect());
        for (int n = 0; n < count; ++n) {
            const QByteArray bytes = edited(original, [&](DumpArchive::Entry& entry) {
                std::optional<QByteArray>& text = random.bounded(2) ? entry.defn() : entry.copyStmt();
                if (!text || text->isEmpty() || random.bounded(4) != 0)
                    return;
                for (int k = 1 + int(random.bounded(3)); k > 0; --k) {
                    const int at = int(random.bounded(int(text->size()) + 1));
                    const QByteArray piece = pieces[int(random.bounded(int(pieces.size())))].toUtf8();
                    if (random.bounded(2))
                        text->insert(at, piece);
                    else
                        text->replace(at, qMin(qsizetype(piece.size()), text->size() - at), piece);
                }
            });
            QVERIFY(!bytes.isEmpty());
            writeFile(file, bytes);
            const QStringList rolesBefore = roleAttributes(*server, role, target);
            const Run r = korvelctl({"restore", "--database", target, file});
            QCOMPARE(roleAttributes(*server, role, target), rolesBefore);
            QVERIFY2(!QFileInfo::exists(marker), qPrintable(r.out + r.err));
            if (r.status == 0) {
                auto restored = connectTo(target);
                QCOMPARE(shapeOf(*restored), shape);
                QCOMPARE(registerCounts(*restored), counts);
                restored.reset();
                for (const QString& name : databasesLike(target))
                    server->exec(QStringLiteral("drop database %1").arg(backup::quoteIdentifier(name)));
            } else {
                QVERIFY2(r.status == 1 && !r.err.isEmpty(), qPrintable(r.out + r.err));
                QCOMPARE(databasesLike(target), QStringList());
            }
        }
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

    // An office with two operators is backed up and restored on a server made from nothing (its
    // own initdb, none of the office's roles): an operator set up there logs in and pays.
    void officeRestoresOnBrandNewCluster() {
        testsupport::TestDatabase source;
        auto admin = source.connect();
        testsupport::Fixture f(*admin);
        const qint64 account = f.subscriber(testsupport::Fixture::subscriberIn(f.place(300_rub)));
        const QString group = source.name() + QStringLiteral("_ops");
        const QString first = source.name() + QStringLiteral("_op1"),
                      second = source.name() + QStringLiteral("_op2");
        RolesToDrop roles{{first, second, group}, {source.name()}};
        for (const QString& op : {first, second})
            QCOMPARE(korvelctl({"init-db", "--operator", op, "--operator-group", group, "--database",
                                source.name()})
                         .status,
                     0);
        Run r = korvelctl(
            {"pay", "--account", QString::number(account), "--amount", "10", "--database", source.name()},
            serviceFor(*admin, first));
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QString file = m_dir.filePath(source.name() + QStringLiteral(".backup"));
        QCOMPARE(korvelctl({"backup", file, "--database", source.name()}).status, 0);

        // The new server: a cluster of the test's own, reached by its socket folder only.
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin")
                                .arg(admin->read("show server_version_num").scalar().toInt() / 10000);
        QTemporaryDir place;
        const QString data = place.filePath(QStringLiteral("data")),
                      run = place.filePath(QStringLiteral("run"));
        const QString password = QStringLiteral("новый сервер");
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(run));
        writeFile(place.filePath(QStringLiteral("pw")), password.toUtf8() + '\n');
        QStringList owner; // the server's programs run as postgres when the tests run as root
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            QVERIFY(pw);
            for (const QString& path : {place.path(), data, run, place.filePath(QStringLiteral("pw"))})
                QCOMPARE(::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid), 0);
            QVERIFY(QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner));
            owner = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                                QStringLiteral("--")};
        }
        const auto server = [&](const QString& program, const QStringList& args) {
            QStringList command = owner;
            command << bin + QLatin1Char('/') + program << args;
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(command.takeFirst(), command);
            p.waitForFinished(-1);
            return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
                       ? QString()
                       : program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        };
        QString failed = server(QStringLiteral("initdb"),
                                {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                                 QStringLiteral("--pwfile=") + place.filePath(QStringLiteral("pw")),
                                 QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"),
                                 QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        {
            // The port is named: the server would take PGPORT of the tests' environment.
            QFile conf(data + QStringLiteral("/postgresql.conf"));
            QVERIFY(conf.open(QIODevice::Append));
            conf.write(QStringLiteral("listen_addresses = ''\nunix_socket_directories = '%1'\nfsync = off\n"
                                      "port = 5432\n")
                           .arg(run)
                           .toUtf8());
        }
        failed = server(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-l"),
                                                   data + QStringLiteral("/server.log"), QStringLiteral("-w"),
                                                   QStringLiteral("start")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const auto stop = qScopeGuard([&] {
            server(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-m"),
                                              QStringLiteral("immediate"), QStringLiteral("stop")});
        });
        const auto serviceAs = [&](const QString& role, const QString& secret) {
            const QString path = m_dir.filePath(source.name() + QStringLiteral("-new-") + role);
            writeFile(path, QStringLiteral("[korvel]\nhost=%1\nport=5432\nuser=%2\npassword=%3\n")
                                .arg(run, role, secret)
                                .toUtf8());
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return path;
        };
        const QString postgres = serviceAs(QStringLiteral("postgres"), password);

        r = korvelctl({"restore", "--database", "office", file}, postgres);
        // The end of the new server's log tells why it went, should it go.
        QVERIFY2(r.status == 0,
                 qPrintable(r.err + QString::fromLocal8Bit(fileBytes(data + "/server.log").right(700))));
        QVERIFY2(r.out.contains(QStringLiteral("init-db --operator")), qPrintable(r.out));
        r = korvelctl({"init-db", "--operator", first, "--operator-group", group, "--database", "office"},
                      postgres);
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        r = korvelctl(
            {"pay", "--account", QString::number(account), "--amount", "5,50", "--database", "office"},
            serviceAs(first, kPassword));
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        db::ConnectionSettings office;
        office.database = QStringLiteral("office");
        office.service.clear();
        office.host = run;
        office.port = 5432;
        office.user = QStringLiteral("postgres");
        office.password = password;
        db::Session restored(office);
        restored.open();
        QCOMPARE(scalar(restored,
                        QStringLiteral("select summa::text || ' ' || (select count(*) from korvel.oplata) "
                                       "from korvel.abonenti where id_abonenta = %1")
                            .arg(account)),
                 QStringLiteral("15.50 2"));
        QCOMPARE(
            scalar(restored, QStringLiteral("select count(*) from pg_roles where rolname ~ '_restore_'")),
            QStringLiteral("0"));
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
