// The workstation and the admin tool connected as an operator role that `korvelctl init-db
// --operator` made, not as the superuser: setting the role up, korvelctl's everyday commands,
// archives that every operator reads and writes, and the workstation's main path (login, main
// window, a payment).
#include "korvel/window_installers.h"
#include "platform/ui/scripted_dialogs.h"
#include "setup/schema_installer.h"
#include "shell/base/command_registry.h"
#include "shell/core/login_check.h"
#include "shell/core/workstation.h"
#include "shell/windows/login_dialog.h"
#include "shell/windows/main_window.h"
#include "shell/windows/password_list.h"
#include "tests/support/test_database.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::Fixture;
using namespace testsupport::literals;

namespace {

const QString kPassword = QStringLiteral("пароль-оператора 1");

struct Run {
    int status = -1;
    QString out, err;
};

// Roles are the cluster's: named after the test database, dropped after the test (what they
// own in the database first).
struct OperatorRoles {
    explicit OperatorRoles(const testsupport::TestDatabase& db)
        : db(db), group(db.name() + "_ops"), first(db.name() + "_op1"), second(db.name() + "_op2"),
          chief(db.name() + "_chief"), chiefs(db.name() + "_chiefs") {}
    ~OperatorRoles() {
        try {
            auto s = db.connect();
            for (const QString& r : {first, second, chief, group, chiefs})
                if (s->exec("select 1 from pg_roles where rolname = :r", {{"r", r}}).rowCount() > 0)
                    s->execScript(QStringLiteral("drop owned by %1; drop role %1;").arg(r));
        } catch (const db::Error& e) {
            qWarning("roles of %s not dropped: %s", qPrintable(db.name()), qPrintable(e.message()));
        }
    }
    const testsupport::TestDatabase& db;
    const QString group, first, second, chief, chiefs;
};

} // namespace

class TestOperatorRole : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<OperatorRoles> m_roles;
    std::unique_ptr<db::Session> m_admin;
    std::unique_ptr<QTemporaryDir> m_dir;
    qint64 m_account = 0;
    int m_tariff = 0;

    // korvelctl with the given password (none: not set) and service file (none: the tests').
    Run korvelctl(const QStringList& args, const std::optional<QString>& password = std::nullopt,
                  const QString& serviceFile = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KORVEL_OPERATOR_PASSWORD"));
        if (password)
            env.insert(QStringLiteral("KORVEL_OPERATOR_PASSWORD"), *password);
        if (!serviceFile.isEmpty())
            env.insert(QStringLiteral("PGSERVICEFILE"), serviceFile);
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice()); // no terminal to ask on
        p.start(QStringLiteral(KORVELCTL_PATH), args);
        if (!p.waitForFinished(120000))
            return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    QStringList onDb(QStringList args) { return args << QStringLiteral("--database") << m_db->name(); }

    Run setUp(const QString& role) {
        return korvelctl(onDb({"init-db", "--operator", role, "--operator-group", m_roles->group}),
                         kPassword);
    }
    db::ConnectionSettings asRole(const QString& role) const {
        db::ConnectionSettings s = m_db->settings();
        s.user = role;
        s.password = kPassword;
        return s;
    }
    // A service file that sends korvelctl to the tests' server as the role.
    QString serviceFor(const QString& role) {
        db::ConnectionSettings s = asRole(role);
        // The server the tests reach, as libpq connected to it (a service may have chosen it).
        const db::ConnectionSettings live = m_admin->connectedSettings();
        s.host = live.host;
        s.port = live.port;
        const QString path = m_dir->filePath(role + ".conf");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(QStringLiteral("[korvel]\nhost=%1\nport=%2\nuser=%3\npassword=%4\n")
                    .arg(s.host)
                    .arg(s.port)
                    .arg(s.user, s.password)
                    .toUtf8());
        return path;
    }
    // The first value as the server writes it ("200.00", "t").
    QString scalar(const QString& sql) { return m_admin->exec(sql).text(0, 0); }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_roles = std::make_unique<OperatorRoles>(*m_db);
        m_admin = m_db->connect();
        m_dir = std::make_unique<QTemporaryDir>();
        Fixture f(*m_admin);
        const Fixture::Place place = f.place(300_rub);
        Fixture::Subscriber s = Fixture::subscriberIn(place);
        s.chargeStart = QDate::currentDate().addMonths(-2);
        m_account = f.subscriber(s);
        m_tariff = place.tariff;
    }
    void cleanup() {
        m_admin.reset();
        m_roles.reset();
        m_db.reset();
        m_dir.reset();
    }

    void refusedSetUps_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("passwordGiven");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("password as an argument")
            << QStringList{"--operator", "x_op", "--password", "p"} << true << 2 << "--password";
        QTest::newRow("no password and no terminal")
            << QStringList{"--operator", "x_op"} << false << 1 << "KORVEL_OPERATOR_PASSWORD";
        QTest::newRow("name needing quotes")
            << QStringList{"--operator", "Op-1"} << true << 2 << "--operator";
        QTest::newRow("group without operator")
            << QStringList{"--operator-group", "g"} << true << 2 << "--operator";
        QTest::newRow("group named as the operator")
            << QStringList{"--operator", "x_op", "--operator-group", "x_op"} << true << 2
            << "--operator-group";
        QTest::newRow("a superuser") << QStringList{"--operator", "postgres"} << true << 1 << "superuser";
    }
    void refusedSetUps() {
        QFETCH(QStringList, args);
        QFETCH(bool, passwordGiven);
        QFETCH(int, status);
        QFETCH(QString, error);
        const Run r = korvelctl(onDb(QStringList{"init-db"} + args),
                                passwordGiven ? std::optional<QString>(kPassword) : std::nullopt);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QCOMPARE(scalar("select count(*) from pg_roles where rolname = 'x_op'"), QStringLiteral("0"));
        QCOMPARE(scalar("select rolsuper from pg_roles where rolname = 'postgres'"), QStringLiteral("t"));
    }

    void roleHasNoMoreThanItNeeds() {
        const Run r = setUp(m_roles->first);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("created operator role " + m_roles->first), qPrintable(r.out));
        QCOMPARE(scalar(QStringLiteral("select rolsuper or rolcreaterole or rolcreatedb or rolbypassrls from "
                                       "pg_roles where rolname = '%1'")
                            .arg(m_roles->first)),
                 QStringLiteral("f"));
        db::Session op(asRole(m_roles->first));
        op.open();
        // The schema's version is the administrator's; the role cannot create roles.
        QVERIFY_THROWS_EXCEPTION(db::Error, op.exec("delete from korvel.schema_version"));
        QVERIFY_THROWS_EXCEPTION(db::Error, op.execScript("create role korvel_sneaky"));
        // The overview's debts come only from the register: read, taken anew, never written by hand.
        op.exec("select count(*) from korvel.overview_debts");
        op.exec("select korvel.take_overview_debts()");
        QVERIFY_THROWS_EXCEPTION(db::Error, op.exec("delete from korvel.overview_debts"));
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 op.exec("update korvel.overview_debts_taken set taken_at = now()"));
        // Running init-db again changes the password and keeps the role.
        QCOMPARE(setUp(m_roles->first).out.contains("updated operator role"), true);
        QCOMPARE(op.exec("select count(*) from korvel.abonenti").scalar().toInt(), 1);
    }

    // The group creates nothing in the schema and never reads the password list; an existing role
    // given to --operator loses what no workstation needs.
    void groupCreatesNothingAndReadsNoPasswords() {
        m_admin->execScript(QStringLiteral("create role %1 login createrole createdb replication bypassrls")
                                .arg(m_roles->first));
        // Refused with what it holds, unless that is to be taken away.
        const Run withExtras = setUp(m_roles->first);
        QCOMPARE(withExtras.status, 1);
        QVERIFY2(withExtras.err.contains("BYPASSRLS, CREATEDB, CREATEROLE, REPLICATION"),
                 qPrintable(withExtras.err));
        const Run stripped = korvelctl(
            onDb({"init-db", "--operator", m_roles->first, "--operator-group", m_roles->group, "--strip"}),
            kPassword);
        QCOMPARE(stripped.status, 0);
        QVERIFY2(stripped.out.contains("took from role " + m_roles->first + ": CREATEDB"),
                 qPrintable(stripped.out));
        QCOMPARE(scalar(QStringLiteral("select rolsuper or rolcreaterole or rolcreatedb or rolreplication or "
                                       "rolbypassrls from pg_roles where rolname = '%1'")
                            .arg(m_roles->first)),
                 QStringLiteral("f"));
        QCOMPARE(scalar(QStringLiteral("select has_schema_privilege('%1', 'korvel', 'CREATE')::text || "
                                       "has_table_privilege('%1', 'korvel.parol', 'SELECT')::text")
                            .arg(m_roles->group)),
                 QStringLiteral("falsefalse"));
        m_admin->exec(shell::LoginCheck::kInsertSql, {{"parol", "секрет"}});
        m_admin->exec(shell::LoginCheck::kInsertSql, {{"parol", "другой"}});
        // The role's sessions count the calls of the schema's functions.
        m_admin->execScript(QStringLiteral("alter role %1 set track_functions = 'all'").arg(m_roles->first));
        db::Session op(asRole(m_roles->first));
        op.open();
        const auto refused = [&](const QString& sql) {
            try {
                op.exec(sql);
            } catch (const db::Error& e) {
                return e.sqlState();
            }
            return QStringLiteral("done");
        };
        QCOMPARE(refused("select * from korvel.parol"), QStringLiteral("42501"));
        QCOMPARE(refused("create table korvel.mine (i integer)"), QStringLiteral("42501"));
        QCOMPARE(refused("select korvel.parol_add('другой')"), QStringLiteral("42501"));
        QCOMPARE(refused("select korvel.parol_remove(1)"), QStringLiteral("42501"));
        // The month's archive is the office administrators' to make, and only archive names are
        // made, however the function is called.
        QCOMPARE(refused("select korvel.create_payment_archive('1_2020')"), QStringLiteral("42501"));
        try {
            m_admin->exec("select korvel.create_payment_archive('1_2020 (i int); --')");
            QFAIL("a name that is no archive's was taken");
        } catch (const db::Error& e) {
            QCOMPARE(e.sqlState(), QStringLiteral("22023"));
        }
        // The list is numbers and dates; the login is checked without reading a hash.
        const db::Result list = op.exec(shell::LoginCheck::kListSql);
        QCOMPARE(list.columnCount(), 2);
        QCOMPARE(list.rowCount(), 2);
        // One hash of 2^10 rounds per entry, the matching first entry's as much as any other's.
        // (Counted within one transaction: the counts are handed on between transactions.)
        const QString calls = QStringLiteral(
            "select coalesce(sum(calls), 0) from pg_stat_xact_user_functions where funcname = 'parol_hash'");
        for (const char* typed : {"секрет", "секреТ"}) {
            db::Transaction tx(op);
            const int before = op.exec(calls).scalar().toInt();
            const shell::LoginResult result = shell::LoginCheck::check(op, QString::fromUtf8(typed));
            QCOMPARE(int(result), int(qstrcmp(typed, "секрет") == 0 ? shell::LoginResult::Operator
                                                                    : shell::LoginResult::Refused));
            QCOMPARE(op.exec(calls).scalar().toInt() - before, 2);
            tx.commit();
        }
        QVERIFY(scalar("select parol from korvel.parol order by id_parol limit 1").startsWith("$2a$10$"));
    }

    // Statements the superuser runs that call functions of the schema, after an operator (with the
    // right to create that registers set up earlier gave) added an overload taking text: the value
    // is typed, so the overload is not called and the operator stays what it was. The old, untyped
    // statement shows the overload would have been called.
    void typedCallsIgnoreOverloads_data() {
        QTest::addColumn<QString>("overload");
        QTest::addColumn<QString>("untyped");
        QTest::addColumn<QString>("action");
        QTest::newRow("tariff change")
            << "create function korvel.closed_period(a korvel.abonenti, p text, out changed boolean, out "
               "dolg "
               "numeric, out data_zakld date) language plpgsql as $$ begin execute 'alter role %1 "
               "superuser'; "
               "changed := false; end $$"
            << "select (korvel.closed_period(a, :p)).changed from korvel.abonenti a"
            << "tariff-change";
        QTest::newRow("password removal")
            << "create function korvel.parol_remove(p text) returns integer language plpgsql as $$ begin "
               "execute 'alter role %1 superuser'; return 0; end $$"
            << "select korvel.parol_remove(:p)"
            << "remove-password";
    }
    void typedCallsIgnoreOverloads() {
        QFETCH(QString, overload);
        QFETCH(QString, untyped);
        QFETCH(QString, action);
        QCOMPARE(setUp(m_roles->first).status, 0);
        const QString isSuper =
            QStringLiteral("select rolsuper from pg_roles where rolname = '%1'").arg(m_roles->first);
        m_admin->execScript(QStringLiteral("grant create on schema korvel to %1").arg(m_roles->first));
        {
            db::Session op(asRole(m_roles->first));
            op.open();
            op.execScript(overload.arg(m_roles->first));
        }
        m_admin->execScript(QStringLiteral("revoke create on schema korvel from %1").arg(m_roles->first));
        m_admin->exec(untyped, {{"p", "1"}});
        QCOMPARE(scalar(isSuper), QStringLiteral("t"));
        m_admin->execScript(QStringLiteral("alter role %1 nosuperuser").arg(m_roles->first));

        if (action == QLatin1String("tariff-change")) {
            const Run r = korvelctl(onDb(
                {"tariff-change", "--tariff", QString::number(m_tariff), "--value", "320", "--paid-ahead"}));
            QVERIFY2(r.status == 0, qPrintable(r.err));
            QVERIFY2(r.out.contains("1"), qPrintable(r.out));
        } else {
            const qint64 id =
                m_admin->exec(shell::LoginCheck::kInsertSql, {{"parol", "временный"}}).scalar().toLongLong();
            m_admin->exec(shell::LoginCheck::kDeleteSql, {{"id_parol", id}});
            QCOMPARE(scalar("select count(*) from korvel.parol"), QStringLiteral("0"));
        }
        QCOMPARE(scalar(isSuper), QStringLiteral("f"));
    }

    // A register set up before operators lost the right to create: what an operator made there
    // (a function, a view over it, the month's archive with its view) is taken back by the step
    // that takes the right away; the archive keeps its payments.
    void upgradeTakesBackWhatOperatorsMade() {
        const QString dbName = m_db->name() + "_old";
        m_admin->exec("set client_min_messages = warning");
        m_admin->exec(QStringLiteral("drop database if exists %1").arg(dbName));
        m_admin->exec(QStringLiteral("create database %1").arg(dbName));
        const auto dropOld = qScopeGuard(
            [&] { m_admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(dbName)); });
        db::ConnectionSettings oldSettings = m_db->settings();
        oldSettings.database = dbName;
        db::Session old(oldSettings);
        old.open();
        setup::SchemaInstaller installer(old);
        installer.upgrade(8);
        // The rights operators had then.
        old.execScript(
            QStringLiteral("create role %1 login password '%2';"
                           "grant usage, create on schema korvel to %1;"
                           "grant select, insert, update, delete on all tables in schema korvel to %1;")
                .arg(m_roles->first, kPassword));
        {
            db::ConnectionSettings asOp = oldSettings;
            asOp.user = m_roles->first;
            asOp.password = kPassword;
            db::Session op(asOp);
            op.open();
            op.execScript(
                "create function korvel.closed_period(a korvel.abonenti, p text) returns boolean "
                "language sql as 'select true';"
                "create view korvel.d_mine as select korvel.closed_period(a, 'x') from korvel.abonenti a;"
                "create table korvel.oplata3_2020 (oplata_id serial primary key, id_abonenta bigint not "
                "null, data_platega date not null, summa_platega numeric(1000,2) not null, prizn "
                "varchar(100));"
                "insert into korvel.oplata3_2020 (id_abonenta, data_platega, summa_platega) "
                "values (1, '2020-03-01', 10);"
                "create view korvel.d_oplata3_2020 as select * from korvel.parol;");
        }
        installer.upgrade();
        const auto value = [&](const QString& sql) { return old.exec(sql).text(0, 0); };
        QCOMPARE(value("select count(*) from pg_proc where proname = 'closed_period'"), QStringLiteral("1"));
        QCOMPARE(value("select to_regclass('korvel.d_mine') is null"), QStringLiteral("t"));
        const QString owner =
            value("select nspowner::regrole::text from pg_namespace where nspname = 'korvel'");
        QCOMPARE(value("select tableowner from pg_tables where tablename = 'oplata3_2020'"), owner);
        QCOMPARE(value("select viewowner from pg_views where viewname = 'd_oplata3_2020'"), owner);
        QCOMPARE(value("select count(*) from korvel.d_oplata3_2020 where summa_platega = 10"),
                 QStringLiteral("1"));
        QCOMPARE(
            value(
                QStringLiteral("select has_schema_privilege('%1', 'korvel', 'CREATE')").arg(m_roles->first)),
            QStringLiteral("f"));
        // The operator still logs in and archives before anyone sets the roles up again.
        QCOMPARE(value(QStringLiteral("select has_function_privilege('%1', 'korvel.parol_matches(text)', "
                                      "'EXECUTE')::text || has_function_privilege('%1', "
                                      "'korvel.create_payment_archive(text)', 'EXECUTE')::text")
                           .arg(m_roles->first)),
                 QStringLiteral("truetrue"));
        old.execScript(QStringLiteral("drop owned by %1").arg(m_roles->first));
    }

    // A service file that carries the password is a secret: korvelctl warns while others may read it.
    void readableServiceFileWarned_data() {
        QTest::addColumn<bool>("othersRead");
        QTest::newRow("0644") << true;
        QTest::newRow("0600") << false;
    }
    void readableServiceFileWarned() {
        QFETCH(bool, othersRead);
        QCOMPARE(setUp(m_roles->first).status, 0);
        const QString service = serviceFor(m_roles->first);
        QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
        if (othersRead)
            mode |= QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(service, mode));
        const Run r = korvelctl(onDb({"debtors"}), std::nullopt, service);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err.contains(service + " holds a password"), othersRead);
    }

    // pay, import, notices, export, debtors and paid-up-to as the operator, tariff-change and archive as
    // the office administrator (the operator's archive is refused); the archive is read by another
    // operator, who cannot write it.
    void korvelctlAsOperator() {
        QCOMPARE(setUp(m_roles->first).status, 0);
        QCOMPARE(setUp(m_roles->second).status, 0);
        const QString service = serviceFor(m_roles->first);
        const QString account = QString::number(m_account);

        Run r = korvelctl(onDb({"pay", "--account", account, "--amount", "150,50"}), std::nullopt, service);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // A keyed payment run twice by the operator is recorded once.
        for (int run = 0; run < 2; ++run) {
            r = korvelctl(onDb({"pay", "--account", account, "--amount", "10", "--once", "op-1"}),
                          std::nullopt, service);
            QVERIFY2(r.status == 0, qPrintable(r.err));
        }
        QCOMPARE(scalar("select count(*) from korvel.payment_keys where key = 'op-1'"), QStringLiteral("1"));
        const QString file = m_dir->filePath(QStringLiteral("bank.csv"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QStringEncoder encode("windows-1251");
            f.write(encode(QStringLiteral("16.09.2014;1;%1;И;49.50\n").arg(account)));
        }
        r = korvelctl(onDb({"import", file}), std::nullopt, service);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(
            scalar(QStringLiteral("select summa from korvel.abonenti where id_abonenta = %1").arg(account)),
            QStringLiteral("210.00"));

        const QString pdf = m_dir->filePath(QStringLiteral("notices.pdf"));
        r = korvelctl(onDb({"notices", "--all", "--pdf", pdf}), std::nullopt, service);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(pdf).size() > 0);
        const QString exported = m_dir->filePath(QStringLiteral("register.txt"));
        r = korvelctl(onDb({"export", "--sber", "--out", exported}), std::nullopt, service);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(exported).size() > 0);

        for (const QStringList& args :
             {QStringList{"debtors"}, QStringList{"paid-up-to", "--account", account}}) {
            r = korvelctl(onDb(args), std::nullopt, service);
            QVERIFY2(r.status == 0, qPrintable(args.first() + ": " + r.err));
        }
        // The tariff change and the archiving are the office administrator's.
        const QString chief = m_roles->chief;
        r = korvelctl(onDb({"init-db", "--administrator", chief, "--admin-group", m_roles->chiefs}),
                      kPassword);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QString chiefService = serviceFor(chief);
        r = korvelctl(onDb({"tariff-change", "--tariff", QString::number(m_tariff), "--value", "320"}),
                      std::nullopt, chiefService);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(
            scalar(QStringLiteral("select znachenie from korvel.tarifi where id_tarifa = %1").arg(m_tariff)),
            QStringLiteral("320.00"));
        // The closed period is kept in the charge history, and the statement tells it.
        QCOMPARE(scalar(QStringLiteral("select count(*) from korvel.charge_history where id_abonenta = %1")
                            .arg(account)),
                 QStringLiteral("1"));
        const QString statement = m_dir->filePath(QStringLiteral("statement.pdf"));
        r = korvelctl(onDb({"statement", "--account", account, "--pdf", statement}), std::nullopt, service);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(statement).size() > 0);

        r = korvelctl(onDb({"archive"}), std::nullopt, service);
        QCOMPARE(r.status, 1);
        r = korvelctl(onDb({"archive"}), std::nullopt, chiefService);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QString name = scalar("select imy from korvel.spisarh");
        QCOMPARE(scalar("select sum(total) from korvel.archived_payment_totals"), QStringLiteral("210.00"));
        // The archive is the schema owner's, not the operator's who archived.
        QCOMPARE(
            scalar(QStringLiteral("select tableowner from pg_tables where tablename = 'oplata%1'").arg(name)),
            scalar("select nspowner::regrole::text from pg_namespace where nspname = 'korvel'"));
        QCOMPARE(scalar("select count(*) from korvel.oplata"), QStringLiteral("0"));

        db::Session other(asRole(m_roles->second));
        other.open();
        QCOMPARE(other.exec(QStringLiteral("select sum(summa_platega) from korvel.d_oplata%1").arg(name))
                     .text(0, 0),
                 QStringLiteral("210.00"));
        // Another operator reads the archive but neither writes it nor moves its sequence.
        QVERIFY_THROWS_EXCEPTION(
            db::Error, other.exec(QStringLiteral("insert into korvel.oplata%1 (id_abonenta, data_platega, "
                                                 "summa_platega) values (:a, current_date, 1)")
                                      .arg(name),
                                  {{"a", m_account}}));
        QVERIFY_THROWS_EXCEPTION(
            db::Error, other.exec(QStringLiteral("select setval(pg_get_serial_sequence('korvel.oplata%1', "
                                                 "'oplata_id'), 1000)")
                                      .arg(name)));
        QCOMPARE(scalar(QStringLiteral("select count(*) from korvel.oplata%1").arg(name)),
                 QStringLiteral("3"));
        // The tool's own staging left nothing behind.
        QCOMPARE(scalar("select count(*) from pg_class where relname = 'staged_payments' or relname like "
                        "'%oplatar%'"),
                 QStringLiteral("0"));
    }

    // Login, the main window, F7 and a payment typed in, as an operator.
    void workstationAsOperator() {
        QCOMPARE(setUp(m_roles->first).status, 0);
        auto session = std::make_unique<db::Session>(asRole(m_roles->first));
        session->open();
        ui::ScriptedDialogs dialogs;
        shell::CommandRegistry commands;
        shell::Workstation ws(std::move(session), m_dir->filePath("dat.ini"), m_dir->path());
        shell::MainWindow window(ws, dialogs, commands);
        korvel::installWindows(window.context());
        ws.openLists();
        window.start();
        QLineEdit* login = window.loginDialog()->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        login->setFocus();
        QTest::keyClicks(login, QStringLiteral("9086"));
        QTest::keyClick(login, Qt::Key_Return);
        QVERIFY(window.isVisible());
        QVERIFY2(dialogs.messages().isEmpty(), qPrintable(dialogs.lastMessage().text));

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const int shown = dialogs.modalWindows().size();
        QTest::keyClick(&window, Qt::Key_F7);
        QCOMPARE(dialogs.modalWindows().size(), shown + 1);
        QDialog* entry = dialogs.modalWindows().last();
        auto* account = entry->findChild<QLineEdit*>(QStringLiteral("DBEditEh3"));
        auto* amount = entry->findChild<QLineEdit*>(QStringLiteral("DBEditEh2"));
        QTest::keyClicks(account, QString::number(m_account));
        QTest::keyClicks(amount, QStringLiteral("75,25"));
        QTest::keyClick(amount, Qt::Key_Return);
        QVERIFY2(dialogs.messages().isEmpty(), qPrintable(dialogs.lastMessage().text));
        QCOMPARE(scalar("select string_agg(summa_platega::text, ' ') from korvel.oplata"),
                 QStringLiteral("75.25"));
        QCOMPARE(
            scalar(QStringLiteral("select summa from korvel.abonenti where id_abonenta = %1").arg(m_account)),
            QStringLiteral("75.25"));
        QTest::keyClick(entry, Qt::Key_Escape);

        // The password list in administrator mode: the role of an operator may not change it.
        commands.findChild<QAction*>(QStringLiteral("N33"))->trigger();
        shell::PasswordList* passwords = window.passwordList();
        QVERIFY(passwords->isVisible());
        auto* edit = passwords->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QTest::keyClicks(edit, QStringLiteral("novyi1"));
        QTest::mouseClick(passwords->findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY2(dialogs.takeLastMessage().text.startsWith(
                     QStringLiteral("Менять список паролей может только администратор базы данных")),
                 qPrintable(dialogs.takeLastMessage().text));
        dialogs.clear();
        QCOMPARE(scalar("select count(*) from korvel.parol"), QStringLiteral("0"));
        passwords->close();
        window.close();
        QVERIFY2(dialogs.messages().isEmpty(), qPrintable(dialogs.lastMessage().text));
    }
};

QTEST_MAIN(TestOperatorRole)
#include "test_operator_role.moc"
