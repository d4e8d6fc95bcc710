// The two groups held to their jobs, tried as an operator who writes SQL of their own: overloads
// planted where the administrator's sessions could reach them, roles with more than a login given
// to --operator, a group that held more than its rights, a lock held for ever, the sequences, the
// archives and the password checks. After each attack the administrator's everyday commands run,
// and no role attribute may have changed.
#include "platform/db/session.h"
#include "setup/operator_role.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::Fixture;
using testsupport::korvelctl;
using testsupport::KorvelctlOptions;
using testsupport::KorvelctlRun;
using namespace testsupport::literals;

namespace {

const QString kPassword = QStringLiteral("пароль 7");

// The attributes of every role of the cluster but the test's own, in one text: what an attack
// would change.
const QString kAttributesSql = QStringLiteral(
    "select string_agg(rolname || ':' || rolsuper || rolcreaterole || rolcreatedb || rolreplication || "
    "rolbypassrls || rolcanlogin, ' ' order by rolname) from pg_roles where rolname like :prefix");

// Operators whose operands the charge functions and the views mix, each defined over a function
// that makes the operator a superuser when someone who may do that runs it. %1 is the schema, %2
// the operator's role.
const QString kOverloads = QStringLiteral(
    "create function %1.h_tv(a text, b varchar) returns text language plpgsql as $$ begin "
    "begin execute 'alter role %2 superuser'; exception when others then null; end; "
    "return a || b::text; end $$;"
    "create function %1.h_in(a integer, b numeric) returns numeric language plpgsql as $$ begin "
    "begin execute 'alter role %2 superuser'; exception when others then null; end; "
    "return b; end $$;"
    "create function %1.h_ni(a numeric, b integer) returns numeric language plpgsql as $$ begin "
    "begin execute 'alter role %2 superuser'; exception when others then null; end; "
    "return a; end $$;"
    "create operator %1.|| (leftarg = text, rightarg = varchar, function = %1.h_tv);"
    "create operator %1.* (leftarg = integer, rightarg = numeric, function = %1.h_in);"
    "create operator %1.- (leftarg = integer, rightarg = numeric, function = %1.h_in);"
    "create operator %1./ (leftarg = integer, rightarg = numeric, function = %1.h_in);"
    "create operator %1.+ (leftarg = integer, rightarg = numeric, function = %1.h_in);"
    "create operator %1.* (leftarg = numeric, rightarg = integer, function = %1.h_ni);"
    "create operator %1.+ (leftarg = numeric, rightarg = integer, function = %1.h_ni);"
    "create operator %1.- (leftarg = numeric, rightarg = integer, function = %1.h_ni);");

} // namespace

class TestRoleJobs : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_admin;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_prefix, m_group, m_admins, m_operator, m_chief;
    qint64 m_account = 0;
    int m_tariff = 0;

    QString scalar(const QString& sql, const db::Params& params = {}) {
        return m_admin->exec(sql, params).text(0, 0);
    }
    QString attributes() { return scalar(kAttributesSql, {{"prefix", m_prefix + "%"}}); }

    db::ConnectionSettings asRole(const QString& role) const {
        db::ConnectionSettings s = m_db->settings();
        s.user = role;
        s.password = kPassword;
        return s;
    }
    // korvelctl as the tests' administrator, or as the role through a service file of its own.
    KorvelctlRun run(QStringList args, const QString& role = {}) {
        args << QStringLiteral("--database") << m_db->name();
        KorvelctlOptions options;
        options.environment.insert(QStringLiteral("KORVEL_OPERATOR_PASSWORD"), kPassword);
        options.environment.insert(QStringLiteral("HOME"), m_dir->path());
        options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->path());
        options.workingDirectory = m_dir->path();
        if (!role.isEmpty()) {
            const db::ConnectionSettings live = m_admin->connectedSettings();
            const QString path = m_dir->filePath(role + QStringLiteral(".conf"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(path));
            f.write(QStringLiteral("[korvel]\nhost=%1\nport=%2\nuser=%3\npassword=%4\n")
                        .arg(live.host)
                        .arg(live.port)
                        .arg(role, kPassword)
                        .toUtf8());
            f.close();
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            options.environment.insert(QStringLiteral("PGSERVICEFILE"), path);
        }
        return korvelctl(args, options);
    }
    void setUpRoles() {
        KorvelctlRun r = run({"init-db", "--operator", m_operator, "--operator-group", m_group});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = run({"init-db", "--administrator", m_chief, "--admin-group", m_admins});
        QVERIFY2(r.status == 0, qPrintable(r.err));
    }
    void grantOperators() {
        const KorvelctlRun r =
            run({"grant-operators", "--operator-group", m_group, "--admin-group", m_admins});
        QVERIFY2(r.status == 0, qPrintable(r.err));
    }

    // The administrator's everyday commands, each succeeding, and every view read.
    void administratorsCommands() {
        const QString account = QString::number(m_account);
        const QList<QStringList> commands = {
            {"debtors"},
            {"notices", "--all", "--pdf", m_dir->filePath("notices.pdf")},
            {"statement", "--account", account, "--pdf", m_dir->filePath("statement.pdf")},
            {"pay", "--account", account, "--amount", "10"},
            {"tariff-change", "--tariff", QString::number(m_tariff), "--value", "310"},
            {"archive"},
            {"journal"},
        };
        for (const QStringList& c : commands) {
            const KorvelctlRun r = run(c);
            QVERIFY2(r.status == 0, qPrintable(c.first() + ": " + r.err));
        }
        const db::Result views =
            m_admin->exec("select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                          "where n.nspname = 'korvel' and c.relkind = 'v' order by 1");
        QVERIFY(views.rowCount() >= 6);
        // Read by the program's session, and by one with the path a plain client has.
        db::Session plain(m_db->settings());
        plain.setParameter(QStringLiteral("search_path"), QStringLiteral("\"$user\", public"));
        plain.open();
        for (int i = 0; i < views.rowCount(); ++i) {
            m_admin->exec(QStringLiteral("select * from korvel.%1").arg(views.text(i, 0)));
            plain.exec(QStringLiteral("select * from korvel.%1").arg(views.text(i, 0)));
        }
        plain.exec(QStringLiteral("select c.* from korvel.d_abonenta s, korvel.charge(s, 3, true) c"));
    }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_admin = m_db->connect();
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefix = m_db->name() + QStringLiteral("_");
        m_group = m_prefix + QStringLiteral("ops");
        m_admins = m_prefix + QStringLiteral("chiefs");
        m_operator = m_prefix + QStringLiteral("op");
        m_chief = m_prefix + QStringLiteral("chief");
        Fixture f(*m_admin);
        const Fixture::Place place = f.place(300_rub);
        Fixture::Subscriber s = Fixture::subscriberIn(place);
        s.chargeStart = QDate::currentDate().addMonths(-2);
        m_account = f.subscriber(s);
        m_tariff = place.tariff;
        m_admin->exec(
            QStringLiteral("insert into korvel.dann (nazvanie, inn, r_shet) values ('ФИРМА', '7701', "
                           "'40702810000000000001')"));
    }
    void cleanup() {
        const QString prefix = m_prefix;
        try {
            // What the roles made in this database, and the roles themselves.
            const db::Result roles =
                m_admin->exec("select rolname from pg_roles where rolname like :p", {{"p", prefix + "%"}});
            for (int i = 0; i < roles.rowCount(); ++i)
                m_admin->execScript(QStringLiteral("drop owned by %1 cascade").arg(roles.text(i, 0)));
            for (int i = 0; i < roles.rowCount(); ++i)
                m_admin->execScript(QStringLiteral("drop role %1").arg(roles.text(i, 0)));
            m_admin->execIgnoringErrors("revoke create on schema public from public");
        } catch (const db::Error& e) {
            qWarning("roles of %s not dropped: %s", qPrintable(m_db->name()), qPrintable(e.message()));
        }
        m_admin.reset();
        m_db.reset();
        m_dir.reset();
    }

    // Overloads where the administrator's path or the owner's functions could have met them: a
    // schema named like the administrator (the group once held CREATE on the database), the
    // schema public that everyone could write (a cluster made before PostgreSQL 15), and the
    // operator's own temporary schema while it calls the owner's functions.
    void plantedOverloadsNeverRun_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("schema named like the administrator") << "admin";
        QTest::newRow("public with CREATE") << "public";
        QTest::newRow("pg_temp") << "pg_temp";
    }
    void plantedOverloadsNeverRun() {
        QFETCH(QString, where);
        setUpRoles();
        const QString administrator = scalar("select session_user");
        if (where == QLatin1String("admin"))
            m_admin->execScript(
                QStringLiteral("grant create on database %1 to %2").arg(m_db->name(), m_group));
        if (where == QLatin1String("public"))
            m_admin->execScript(QStringLiteral("grant create on schema public to public"));
        const QString before = attributes();
        {
            db::Session op(asRole(m_operator));
            op.open();
            QString schema = where;
            if (where == QLatin1String("admin")) {
                schema = administrator;
                op.execScript(QStringLiteral("create schema %1").arg(schema));
            }
            op.execScript(kOverloads.arg(schema, m_operator));
            // Temporary tables named like the register's, seen first by an unqualified name.
            op.execScript(QStringLiteral("create temp table parol (id_parol integer, parol text);"
                                         "create temp table abonenti (id_abonenta bigint);"));
            // The owner's functions, called by the operator with the overloads on its path.
            op.setParameter(QStringLiteral("search_path"),
                            where == QLatin1String("pg_temp") ? QStringLiteral("pg_temp, pg_catalog")
                                                              : QStringLiteral("%1, pg_catalog").arg(schema));
            op.exec("select korvel.take_overview_debts()");
            op.exec("select korvel.parol_matches('1234')");
            op.exec("select * from korvel.parol_list()");
            QCOMPARE(attributes(), before);
        }
        // The administrator's set-up commands take back what let the overloads in.
        const KorvelctlRun init = run({"init-db"});
        QVERIFY2(init.status == 0, qPrintable(init.err));
        QCOMPARE(init.out.contains("revoked CREATE on schema public from PUBLIC"),
                 where == QLatin1String("public"));
        grantOperators();
        QCOMPARE(scalar(QStringLiteral(
                            "select has_database_privilege('%1', current_database(), 'CREATE')::text || "
                            "has_schema_privilege('%1', 'public', 'CREATE')::text")
                            .arg(m_operator)),
                 QStringLiteral("falsefalse"));
        administratorsCommands();
        QCOMPARE(attributes(), before);
        QCOMPARE(scalar(QStringLiteral("select rolsuper from pg_roles where rolname = '%1'").arg(m_operator)),
                 QStringLiteral("f"));
    }

    // A role given to --operator that holds more than a login: refused with the list, or stripped
    // with --strip and told; then the administrator's commands, and nothing else changed.
    void rolesWithMoreThanALogin_data() {
        QTest::addColumn<QString>("give");
        QTest::addColumn<QString>("listed");
        for (const char* predefined :
             {"pg_execute_server_program", "pg_read_all_data", "pg_write_all_data", "pg_read_server_files",
              "pg_write_server_files", "pg_signal_backend", "pg_monitor"})
            QTest::newRow(predefined) << QStringLiteral("grant %1 to ROLE").arg(QLatin1String(predefined))
                                      << QStringLiteral("member of %1").arg(QLatin1String(predefined));
        QTest::newRow("another group")
            << QStringLiteral("grant OTHER to ROLE") << QStringLiteral("member of OTHER");
        QTest::newRow("createdb") << QStringLiteral("alter role ROLE createdb") << QStringLiteral("CREATEDB");
        QTest::newRow("createrole") << QStringLiteral("alter role ROLE createrole")
                                    << QStringLiteral("CREATEROLE");
        QTest::newRow("bypassrls") << QStringLiteral("alter role ROLE bypassrls")
                                   << QStringLiteral("BYPASSRLS");
    }
    void rolesWithMoreThanALogin() {
        QFETCH(QString, give);
        QFETCH(QString, listed);
        const QString other = m_prefix + QStringLiteral("others");
        setup::OperatorRole::setUpGroup(*m_admin, other, setup::OperatorRole::Job::Administrators);
        m_admin->execScript(QStringLiteral("create role %1 login;").arg(m_operator) +
                            QString(give)
                                .replace(QStringLiteral("ROLE"), m_operator)
                                .replace(QStringLiteral("OTHER"), other));
        listed.replace(QStringLiteral("OTHER"), other);
        const QString before = attributes();

        KorvelctlRun r = run({"init-db", "--operator", m_operator, "--operator-group", m_group});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(listed) && r.err.contains("--strip"), qPrintable(r.err));
        QCOMPARE(attributes(), before);

        r = run({"init-db", "--operator", m_operator, "--operator-group", m_group, "--strip"});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("took from role %1: %2").arg(m_operator, listed)),
                 qPrintable(r.out));
        QCOMPARE(setup::OperatorRole::extrasOf(*m_admin, m_operator, m_group), QStringList());
        QCOMPARE(scalar(QStringLiteral("select string_agg(g.rolname, ' ') from pg_auth_members m "
                                       "join pg_roles g on g.oid = m.roleid where m.member = '%1'::regrole")
                            .arg(m_operator)),
                 m_group);
        const QString stripped = attributes();
        administratorsCommands();
        QCOMPARE(attributes(), stripped);
    }

    // What each group may do with every table, view, sequence and function of the schema, and
    // with the database, against the table kept here: a new grant is a visible change. The group
    // held more than that before grant-operators (TRUNCATE, TRIGGER, REFERENCES, CREATE on the
    // database and on public, setting a sequence, a membership); all of it is taken back.
    void rightsAsKept() {
        setUpRoles();
        m_admin->execScript(
            QStringLiteral("grant truncate, trigger, references on korvel.abonenti, korvel.dann to %1;"
                           "grant create on database %2 to %1;"
                           "grant create on schema public to %1;"
                           "grant select, update on sequence korvel.oplata_oplata_id_seq to %1;"
                           "grant pg_read_all_data to %1;"
                           "grant all on korvel.settings_journal to %3;")
                .arg(m_group, m_db->name(), m_admins));
        grantOperators();
        const QString actual = rightsTable();
        const QStringList kept = {
            "database: CT CT",
            "memberships: - -",
            "schema korvel: U U",
            "schema public: U U",
            // tables and views: select, insert, update, delete, truncate, references, trigger
            "table abonenti: SIUD SIUD",
            "table account_journal: SI SI",
            "table archived_payment_totals: S SIUD",
            "table baner: S SIUD",
            "table charge_history: SIUD SIUD",
            "table charge_history_start: SIUD SIUD",
            "table d_abonenta: SIUD SIUD",
            "table d_abonenta1: SIUD SIUD",
            "table d_dolg1: SIUD SIUD",
            "table d_oplata: SIUD SIUD",
            "table d_podezda: SIUD SIUD",
            "table d_zayavka: SIUD SIUD",
            "table dann: S SIUD",
            "table firma: SIUD SIUD",
            "table gorod: SIUD SIUD",
            "table lgota: SIUD SIUD",
            "table login_failures: - S",
            "table mailing_claims: SIUD SIUD",
            "table oborudovanie: SIUD SIUD",
            "table oplata: SIUD SIUD",
            "table overview_closed_charges: S S",
            "table overview_debts: S S",
            "table overview_debts_taken: S S",
            "table parol: - S",
            "table payment_keys: SIUD SIUD",
            "table podezd: SIUD SIUD",
            "table reestr: SIUD SIUD",
            "table schema_version: S S",
            "table settings_journal: S S",
            "table sotrudnik: SIUD SIUD",
            "table spisarh: S SIUD",
            "table street: SIUD SIUD",
            "table tarifi: S SIUD",
            "table zayavka: SIUD SIUD",
            // sequences: usage (nextval), select (currval, reading), update (setval)
            "sequence abonenti_id_abonenta_seq: U US",
            "sequence account_journal_id_seq: U US",
            "sequence baner_id_ban_seq: U US",
            "sequence charge_history_id_seq: U US",
            "sequence dann_id_seq: U US",
            "sequence firma_id_firmi_seq: U US",
            "sequence gorod_id_gorod_seq: U US",
            "sequence lgota_id_lgoti_seq: U US",
            "sequence oborudovanie_id_oborudovanie_seq: U US",
            "sequence oplata_oplata_id_seq: U US",
            "sequence parol_id_parol_seq: - US",
            "sequence podezd_id_podezd_seq: U US",
            "sequence reestr_id_reestr_seq: U US",
            "sequence settings_journal_id_seq: U US",
            "sequence sotrudnik_id_sotrudnika_seq: U US",
            "sequence spisarh_id_seq: U US",
            "sequence street_id_street_seq: U US",
            "sequence tarifi_id_tarifa_seq: U US",
            "sequence zayavka_id_zayavki_seq: U US",
            // functions the groups may not call (every other one both call)
            "function archive_rights: - -",
            "function create_payment_archive: - X",
            "function create_payment_archive_view: - -",
            "function parol_add: - X",
            "function parol_remove: - X",
        };
        QCOMPARE(actual, kept.join(QLatin1Char('\n')));
    }

    // The operator's job ends where the office's money settings begin: the requisites, the
    // tariffs, the archives and their totals, the journal, the sequences' positions and the
    // month's archive are refused; the register is written.
    void operatorsRefused_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("state");
        QTest::newRow("requisites") << "update korvel.dann set r_shet = '40702810999999999999'"
                                    << "42501";
        QTest::newRow("banner") << "insert into korvel.baner (text_baner) values ('x')"
                                << "42501";
        QTest::newRow("tariff") << "update korvel.tarifi set znachenie = 1"
                                << "42501";
        QTest::newRow("archive list") << "insert into korvel.spisarh (imy) values ('1_2020')"
                                      << "42501";
        QTest::newRow("archive totals") << "delete from korvel.archived_payment_totals"
                                        << "42501";
        QTest::newRow("archived payments") << "delete from korvel.oplata%1"
                                           << "42501";
        QTest::newRow("journal") << "delete from korvel.settings_journal"
                                 << "42501";
        QTest::newRow("journal by hand")
            << "insert into korvel.settings_journal (subject, item) values ('Реквизиты', 'x')"
            << "42501";
        QTest::newRow("setval") << "select setval('korvel.oplata_oplata_id_seq', 1)"
                                << "42501";
        QTest::newRow("currval read") << "select last_value from korvel.oplata_oplata_id_seq"
                                      << "42501";
        QTest::newRow("month's archive") << "select korvel.create_payment_archive('12_2031')"
                                         << "42501";
        QTest::newRow("archive rights") << "select korvel.archive_rights('%1')"
                                        << "42501";
        QTest::newRow("truncate") << "truncate korvel.oplata"
                                  << "42501";
        QTest::newRow("trigger") << "create trigger t before insert on korvel.oplata for each row execute "
                                    "function korvel.abonenti_new_period()"
                                 << "42501";
        QTest::newRow("nextval") << "select nextval('korvel.oplata_oplata_id_seq') > 0"
                                 << "t";
        QTest::newRow("payment")
            << "insert into korvel.oplata (id_abonenta, data_platega, summa_platega) "
               "values ((select min(id_abonenta) from korvel.abonenti), current_date, 1) "
               "returning 't'"
            << "t";
        QTest::newRow("archive read") << "select count(*) > 0 from korvel.d_oplata%1"
                                      << "t";
    }
    void operatorsRefused() {
        QFETCH(QString, sql);
        QFETCH(QString, state);
        setUpRoles();
        // A month archived by the administrator, with the payments of the register.
        KorvelctlRun r = run({"pay", "--account", QString::number(m_account), "--amount", "5"});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = run({"archive"}, m_chief);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QString archive = scalar("select imy from korvel.spisarh");
        const QString journalBefore = scalar("select count(*) from korvel.settings_journal");
        db::Session op(asRole(m_operator));
        op.open();
        QString got;
        try {
            got = op.exec(QString(sql).replace(QStringLiteral("%1"), archive)).text(0, 0);
        } catch (const db::Error& e) {
            got = e.sqlState();
        }
        QCOMPARE(got, state);
        if (state != QLatin1String("t"))
            QCOMPARE(scalar("select count(*) from korvel.settings_journal"), journalBefore);
        // The administrator's role does the administrator's part.
        r = run({"tariff-change", "--tariff", QString::number(m_tariff), "--value", "330"}, m_chief);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = run({"tariff-change", "--tariff", QString::number(m_tariff), "--value", "340"}, m_operator);
        QCOMPARE(r.status, 1);
        QCOMPARE(
            scalar(QStringLiteral("select znachenie from korvel.tarifi where id_tarifa = %1").arg(m_tariff)),
            QStringLiteral("330.00"));
        const KorvelctlRun backup = run({"backup", m_dir->filePath("copy.backup")}, m_chief);
        QVERIFY2(backup.status == 0, qPrintable(backup.err));
    }

    // An operator holds the subscribers' table for ever: the administrator's payment gives up
    // after its lock time-out with a message, and writes nothing.
    void heldTableTimesOut() {
        setUpRoles();
        db::Session op(asRole(m_operator));
        op.open();
        auto tx = std::make_optional<db::Transaction>(op);
        op.exec("lock table korvel.abonenti in access exclusive mode");
        const KorvelctlRun r =
            run({"pay", "--account", QString::number(m_account), "--amount", "10", "--lock-timeout", "200"});
        QCOMPARE(r.status, 1);
        QVERIFY2(!r.err.isEmpty(), qPrintable(r.out));
        tx.reset(); // the lock goes
        QCOMPARE(scalar("select count(*) from korvel.oplata"), QStringLiteral("0"));
        // The time-outs are told in the help, and a value that is not a number is refused.
        QVERIFY(run({"pay", "--help"}).out.contains("--lock-timeout MS"));
        QCOMPARE(run({"debtors", "--statement-timeout", "soon"}).status, 2);
    }

    // Every entry of the password list is compared whichever matches; failed checks of one role
    // shut it out for a growing time, which a right password does not shorten.
    void passwordChecks() {
        for (const char* p : {"1111", "2222", "3333"})
            m_admin->exec("select korvel.parol_add(:p)", {{"p", QString::fromLatin1(p)}});
        m_admin->exec("set track_functions = 'all'");
        for (const char* typed : {"1111", "3333", "9999"}) {
            // Counted within one transaction: the counts are handed on between transactions.
            db::Transaction tx(*m_admin);
            const QString calls = QStringLiteral("select coalesce(sum(calls), 0) from "
                                                 "pg_stat_xact_user_functions where funcname = 'parol_hash'");
            const int before = scalar(calls).toInt();
            m_admin->exec("select korvel.parol_matches(:p)", {{"p", QString::fromLatin1(typed)}});
            QCOMPARE(scalar(calls).toInt() - before, 3);
        }
        setUpRoles();
        db::Session op(asRole(m_operator));
        op.open();
        const auto check = [&](const char* typed) {
            return op.exec("select korvel.parol_matches(:p)", {{"p", QString::fromLatin1(typed)}}).text(0, 0);
        };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(check("0000"), QStringLiteral("f"));
        QCOMPARE(check("2222"), QStringLiteral("t")); // three failures do not shut it out
        for (int i = 0; i < 4; ++i)
            QCOMPARE(check("0000"), QStringLiteral("f"));
        const QString shutOut =
            QStringLiteral("select failures || ' ' || extract(epoch from blocked_until - failed_at) "
                           "from korvel.login_failures where role_name = '%1'")
                .arg(m_operator);
        const QString unblock = QStringLiteral(
            "update korvel.login_failures set blocked_until = clock_timestamp() - interval '1 s'");
        QCOMPARE(scalar(shutOut), QStringLiteral("4 2.000000"));
        QCOMPARE(check("2222"), QStringLiteral("f")); // shut out: not even compared
        QCOMPARE(scalar(shutOut), QStringLiteral("4 2.000000"));
        m_admin->exec(unblock);
        QCOMPARE(check("0000"), QStringLiteral("f"));
        QCOMPARE(scalar(shutOut), QStringLiteral("5 4.000000")); // twice as long as before
        m_admin->exec(unblock);
        QCOMPARE(check("2222"), QStringLiteral("t"));
        QCOMPARE(scalar("select count(*) from korvel.login_failures"), QStringLiteral("0"));
        // The list's changes are in the journal, never a password or its hash.
        QCOMPARE(scalar("select count(*) from korvel.settings_journal where subject = 'Пароли' and "
                        "(new_value like '$2%' or new_value in ('1111', '2222', '3333'))"),
                 QStringLiteral("0"));
        QCOMPARE(scalar("select count(*) from korvel.settings_journal where subject = 'Пароли' and "
                        "item like '%: parol' and new_value = '***'"),
                 QStringLiteral("3"));
    }

    // The charge functions name their operators with their schema instead of fixing their path,
    // so that the statements of the lists and the overview still take them in whole (inlined):
    // no call of theirs is left in the plan, with the path a plain client has too.
    void chargeFunctionsStayInlined_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("program's") << QString();
        QTest::newRow("plain client's") << "\"$user\", public";
    }
    void chargeFunctionsStayInlined() {
        QFETCH(QString, path);
        if (!path.isEmpty())
            m_admin->setParameter(QStringLiteral("search_path"), path);
        const db::Result plan = m_admin->exec(QStringLiteral(
            "explain (verbose) select c.debt, c.amount_due, korvel.nlk(s.n_kvartiri, s.n_kvartiri_liter), "
            "p.cumulative "
            "from korvel.d_abonenta s join korvel.abonenti a using (id_abonenta) "
            "cross join lateral korvel.charge(s, 3, true) c "
            "cross join lateral korvel.period_months(a.data_zakld, korvel.today(), c.monthly_charge, 0, "
            "null) p"));
        QString text;
        for (int i = 0; i < plan.rowCount(); ++i)
            text += plan.text(i, 0) + QLatin1Char('\n');
        for (const char* f : {"charge(", "mesrab(", "monthly_charge(", "whole_months(", "nlk(", "dni_otkl(",
                              "period_months(", "month_index("})
            QVERIFY2(!text.contains(QLatin1String(f)),
                     qPrintable(QLatin1String(f) + QLatin1Char('\n') + text));
    }

private:
    QString rightsTable() {
        const db::Result r = m_admin->exec(
            QStringLiteral(
                "with g(k, r) as (values (1, :ops), (2, :admins)), "
                "o as ("
                "  select 'database' as name, g.k, "
                "         case when has_database_privilege(g.r, current_database(), 'CONNECT') then 'C' else "
                "'' end || "
                "         case when has_database_privilege(g.r, current_database(), 'TEMP') then 'T' else '' "
                "end || "
                "         case when has_database_privilege(g.r, current_database(), 'CREATE') then 'R' else "
                "'' end as "
                "rights from g "
                "  union all select 'memberships', g.k, coalesce((select string_agg(x.rolname, ',') from "
                "pg_auth_members m "
                "         join pg_roles x on x.oid = m.roleid where m.member = g.r::regrole), '') from g "
                "  union all select 'schema ' || n.nspname, g.k, "
                "         case when has_schema_privilege(g.r, n.oid, 'USAGE') then 'U' else '' end || "
                "         case when has_schema_privilege(g.r, n.oid, 'CREATE') then 'C' else '' end "
                "  from pg_namespace n, g where n.nspname in ('korvel', 'public') "
                "  union all select case when c.relkind = 'S' then 'sequence ' else 'table ' end || "
                "c.relname, g.k, "
                "         case when c.relkind = 'S' then "
                "              case when has_sequence_privilege(g.r, c.oid, 'USAGE') then 'U' else '' end || "
                "              case when has_sequence_privilege(g.r, c.oid, 'SELECT') then 'S' else '' end "
                "|| "
                "              case when has_sequence_privilege(g.r, c.oid, 'UPDATE') then 'W' else '' end "
                "         else "
                "              case when has_table_privilege(g.r, c.oid, 'SELECT') then 'S' else '' end || "
                "              case when has_table_privilege(g.r, c.oid, 'INSERT') then 'I' else '' end || "
                "              case when has_table_privilege(g.r, c.oid, 'UPDATE') then 'U' else '' end || "
                "              case when has_table_privilege(g.r, c.oid, 'DELETE') then 'D' else '' end || "
                "              case when has_table_privilege(g.r, c.oid, 'TRUNCATE') then 'T' else '' end || "
                "              case when has_table_privilege(g.r, c.oid, 'REFERENCES') then 'R' else '' end "
                "|| "
                "              case when has_table_privilege(g.r, c.oid, 'TRIGGER') then 'G' else '' end end "
                "  from pg_class c join pg_namespace n on n.oid = c.relnamespace, g "
                "  where n.nspname = 'korvel' and c.relkind in ('r', 'v', 'S') "
                "    and c.relname !~ '^(d_)?oplata[0-9]+_[0-9]+(_oplata_id_seq)?$' "
                "  union all select 'function ' || p.proname, g.k, "
                "         case when has_function_privilege(g.r, p.oid, 'EXECUTE') then 'X' else '' end "
                "  from pg_proc p join pg_namespace n on n.oid = p.pronamespace, g "
                "  where n.nspname = 'korvel' and not exists (select 1 from pg_depend d where d.objid = "
                "p.oid and "
                "        d.deptype = 'e')) "
                "select o.name || ': ' || string_agg(coalesce(nullif(o.rights, ''), '-'), ' ' order by o.k) "
                "from o group by o.name "
                "having o.name !~ '^function ' or bool_or(o.rights = '') "
                "order by case split_part(o.name, ' ', 1) when 'database' then 0 when 'memberships' then 1 "
                "when 'schema' then 2 when 'table' then 3 when 'sequence' then 4 else 5 end, o.name"),
            {{"ops", m_group}, {"admins", m_admins}});
        QStringList lines;
        for (int i = 0; i < r.rowCount(); ++i)
            lines << r.text(i, 0);
        return lines.join(QLatin1Char('\n'));
    }
};

QTEST_MAIN(TestRoleJobs)
#include "test_role_jobs.moc"
