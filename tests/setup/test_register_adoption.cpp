// Taking over a register that another set-up made: registers laid out in the ways such a set-up
// may have chosen are adopted whole; data that breaks a rule, and a run killed half-way, leave
// the register as it was.
#include "payments/core/payment_statements.h"
#include "platform/db/session.h"
#include "setup/register_adoption.h"
#include "setup/register_origin.h"
#include "setup/schema_installer.h"
#include "tests/setup/foreign_register.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using setup::RegisterOrigin;

namespace {

const QStringList kCounted = {"gorod",   "street",       "firma",       "oborudovanie", "podezd",
                              "tarifi",  "lgota",        "abonenti",    "oplata",       "reestr",
                              "spisarh", "dann",         "baner",       "parol",        "sotrudnik",
                              "zayavka", "oplata1_2025", "oplata2_2025"};

setup::ArchiveStatements archives() {
    return {[](const QString& s) { return payments::sql::createArchiveTable(s); },
            [](const QString& s) { return payments::sql::createArchiveView(s); }};
}

// An amount as the database writes it (double or numeric), in kopecks, or "NULL".
QString kopecks(const db::Result& r, int row, int column) {
    if (r.isNull(row, column))
        return QStringLiteral("NULL");
    return QString::number(money::Money::fromDouble(r.text(row, column).toDouble()).kopecks());
}

// Row counts of every table, every subscriber's amounts, the tariffs and the payments' totals,
// in kopecks; with raw, also exactly as stored.
QStringList fingerprint(db::Session& s, bool raw) {
    QStringList out;
    for (const QString& t : kCounted)
        out << t + ": " + s.read("select count(*) from korvel." + t).text(0, 0);
    auto amounts = [&](const QString& sql) {
        const db::Result r = s.read(sql);
        for (int i = 0; i < r.rowCount(); ++i) {
            QString line = r.text(i, 0);
            for (int c = 1; c < r.columnCount(); ++c)
                line += ' ' + kopecks(r, i, c) + (raw ? '=' + r.text(i, c) : QString());
            out << line;
        }
    };
    amounts("select id_abonenta, summa::text, summa2::text, dolg::text from korvel.abonenti order by 1");
    amounts("select id_tarifa, znachenie::text from korvel.tarifi order by 1");
    amounts("select 'payments', (select sum(summa_platega) from korvel.oplata)::text, "
            "(select sum(summa_platega) from korvel.oplata1_2025)::text");
    return out;
}

testsupport::KorvelctlOptions in(const QTemporaryDir& dir) {
    testsupport::KorvelctlOptions o;
    o.workingDirectory = dir.path();
    return o;
}

bool schemaExists(db::Session& s, const QString& name) {
    return s.read("select to_regnamespace(:n::text) is not null", {{"n", name}}).scalar().toBool();
}

// Login roles of the cluster named after the test database, dropped with what they own.
struct Roles {
    Roles(const testsupport::TestDatabase& db) : db(db) {}
    ~Roles() {
        auto s = db.connect();
        for (const QString& r : {db.name() + "_nobody", db.name() + "_op", db.name() + "_ops"})
            if (s->read("select 1 from pg_roles where rolname = :r", {{"r", r}}).rowCount())
                s->execScript(QStringLiteral("drop owned by %1; drop role %1;").arg(r));
    }
    db::ConnectionSettings as(const QString& role) const {
        db::ConnectionSettings s = db.settings();
        s.user = role;
        s.password = "пароль 1";
        return s;
    }
    const testsupport::TestDatabase& db;
};

} // namespace

class TestRegisterAdoption : public QObject {
    Q_OBJECT

private slots:
    void adopted_data() {
        QTest::addColumn<QString>("money");
        QTest::addColumn<bool>("varchar");
        QTest::addColumn<bool>("keys");
        QTest::addColumn<bool>("missingArchive");
        QTest::addColumn<bool>("hashed");
        QTest::newRow("double, varchar, keys, plain") << "double precision" << true << true << false << false;
        QTest::newRow("numeric, text, no keys, archive missing, hashed")
            << "numeric" << false << false << true << true;
        QTest::newRow("double, text, no keys, hashed")
            << "double precision" << false << false << false << true;
        QTest::newRow("numeric, varchar, keys, archive missing")
            << "numeric" << true << true << true << false;
    }
    void adopted() {
        QFETCH(QString, money);
        QFETCH(bool, varchar);
        QFETCH(bool, keys);
        QFETCH(bool, missingArchive);
        QFETCH(bool, hashed);
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::makeForeignRegister(*s, {money, varchar, keys, missingArchive, hashed});
        const QStringList before = fingerprint(*s, false);
        const QStringList raw = fingerprint(*s, true);
        QTemporaryDir dir;
        const QStringList database{"--database", db.name()};

        // The plan: money rounded (six amounts a ten-thousandth of a kopeck off), passwords, archives.
        const auto dry = testsupport::korvelctl(QStringList{"adopt", "--dry-run"} + database, in(dir));
        QVERIFY2(dry.status == 0, qPrintable(dry.output()));
        QVERIFY2(dry.out.contains("abonenti.summa: " + money +
                                  " → numeric(12,2), значений 300, изменено округлением 6,"),
                 qPrintable(dry.out));
        QVERIFY2(dry.out.contains(QString("открытым текстом: %1 — заменяются хешами").arg(hashed ? 1 : 2)),
                 qPrintable(dry.out));
        QVERIFY(dry.out.contains("1_2025: найден, платежей 30"));
        QVERIFY(dry.out.contains("абонентов без id_lgoti: 12 — начисление и долг им не считаются"));
        QCOMPARE(dry.out.contains("3_2025: таблицы oplata3_2025 нет"), missingArchive);
        QVERIFY(dry.out.contains(
            "ключи, ограничения и индексы abonenti (данные им удовлетворяют): abonenti_apartment_key, "
            "abonenti_data_zakld_range, abonenti_fio_idx, abonenti_id_lgoti_fkey,"));
        QVERIFY(dry.out.contains(
            "последовательность korvel.abonenti_id_abonenta_seq: следующее значение 100301"));
        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Foreign);
        QCOMPARE(fingerprint(*s, true), raw);
        QVERIFY(QDir(dir.path()).isEmpty());

        const auto run = testsupport::korvelctl(QStringList{"adopt"} + database, in(dir));
        QVERIFY2(run.status == 0, qPrintable(run.output()));
        const QFileInfoList backups = QDir(dir.path()).entryInfoList({db.name() + "-before-adopt-*.backup"});
        QCOMPARE(backups.size(), 1);
        QVERIFY(backups.first().size() > 0);
        QCOMPARE(fingerprint(*s, false), before);
        QCOMPARE(s->read("select count(*) from korvel.d_oplata1_2025").text(0, 0), "30");

        // Taken over once: adopt and the installer have nothing more to do.
        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Ours);
        QVERIFY(setup::SchemaInstaller(*s).upgrade().isEmpty());
        const auto again = testsupport::korvelctl(QStringList{"adopt"} + database, in(dir));
        QCOMPARE(again.status, 0);
        QVERIFY(again.out.contains("создан этой программой"));
        QCOMPARE(testsupport::korvelctl(QStringList{"init-db"} + database).status, 0);
        QCOMPARE(fingerprint(*s, false), before);

        // Every password admits its operator, hashed now; the sequences go on after the keys.
        for (const char* typed : {"1234", "5678"})
            QVERIFY2(
                s->read(
                     "select exists (select 1 from korvel.parol where parol = korvel.parol_hash(:t, parol))",
                     {{"t", typed}})
                    .scalar()
                    .toBool(),
                typed);
        QVERIFY(
            !s->read(
                  "select exists (select 1 from korvel.parol where parol = korvel.parol_hash('0000', parol))")
                 .scalar()
                 .toBool());
        QCOMPARE(s->read("insert into korvel.gorod (city) values ('НОВЫЙ') returning id_gorod").text(0, 0),
                 "3");
        QCOMPARE(s->read("insert into korvel.abonenti (id_podezd, n_kvartiri, data_zakld) values (1, 1000, "
                         "current_date) returning id_abonenta")
                     .text(0, 0),
                 "100301");
        QCOMPARE(
            s->read("insert into korvel.oplata (id_abonenta, data_platega, summa_platega) values (100001, "
                    "current_date, 1) returning oplata_id")
                .text(0, 0),
            "401");

        // The debtors, a notice and a statement are made from the adopted register.
        const auto debtors = testsupport::korvelctl(QStringList{"debtors"} + database);
        QVERIFY2(debtors.status == 0 && debtors.out.contains("100001"), qPrintable(debtors.output()));
        for (const char* command : {"notices", "statement"}) {
            const QString pdf = dir.filePath(QString(command) + ".pdf");
            const auto r =
                testsupport::korvelctl(QStringList{command, "--account", "100001", "--pdf", pdf} + database);
            QVERIFY2(r.status == 0, qPrintable(r.output()));
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.read(5) == "%PDF-");
        }
    }

    // Money kept as real is taken at the value it holds, to the kopeck: 12 345,67 stays 12 345,67
    // (not the six digits numeric's own cast from real keeps, 12 345,7), and the plan counts no
    // change by rounding beyond the real's own fractions of a kopeck.
    void realMoneyKeepsItsKopecks() {
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::ForeignLayout layout;
        layout.money = QStringLiteral("real");
        testsupport::makeForeignRegister(*s, layout);
        s->exec("update korvel.abonenti set summa = 12345.67, dolg = 0.1 where id_abonenta = 100001");
        setup::RegisterAdoption adoption(*s, archives());
        const setup::AdoptionPlan plan = adoption.survey();
        QVERIFY2(plan.adoptable(), qPrintable(plan.text()));
        adoption.adopt();
        QCOMPARE(
            s->read("select summa::text || ' ' || dolg::text from korvel.abonenti where id_abonenta = 100001")
                .text(0, 0),
            QStringLiteral("12345.67 0.10"));
        // Every subscriber's account journal opens on the balances taken over.
        QCOMPARE(s->read("select count(*) filter (where kind = 'adoption') = count(*) and count(*) = (select "
                         "count(*) "
                         "from korvel.abonenti) from korvel.account_journal")
                     .value(0, 0)
                     .toBool(),
                 true);
        const QString differences = testsupport::journalDifferences(*s);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    // Empty amounts are listed and stop the adoption, or are taken as 0 and said so when the
    // administrator asks for it; a subscriber never drops out of the debts for a NULL.
    void emptyMoney() {
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::ForeignLayout layout;
        layout.keys = false;
        testsupport::makeForeignRegister(*s, layout);
        s->exec("update korvel.abonenti set dolg = null where id_abonenta in (100002, 100003)");
        s->exec("update korvel.tarifi set znachenie = null where id_tarifa = 1");
        QTemporaryDir dir;
        const auto refused = testsupport::korvelctl({"adopt", "--dry-run", "--database", db.name()}, in(dir));
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.out.contains("в abonenti.dolg пустые суммы (NULL)"), qPrintable(refused.output()));
        QVERIFY2(refused.out.contains("id_abonenta=100003"), qPrintable(refused.output()));
        QVERIFY2(refused.out.contains("в tarifi.znachenie пустые суммы (NULL)"),
                 qPrintable(refused.output()));

        const auto run =
            testsupport::korvelctl({"adopt", "--null-money-as-zero", "--database", db.name()}, in(dir));
        QVERIFY2(run.status == 0, qPrintable(run.output()));
        QVERIFY2(run.out.contains("abonenti.dolg: значений 2"), qPrintable(run.out));
        QVERIFY2(run.out.contains("tarifi.znachenie: значений 1"), qPrintable(run.out));
        QCOMPARE(s->read("select count(*) from korvel.abonenti where dolg is null").text(0, 0), "0");
        QCOMPARE(s->read("select dolg::text from korvel.abonenti where id_abonenta = 100003").text(0, 0),
                 "0.00");
        QCOMPARE(s->read("select znachenie::text from korvel.tarifi where id_tarifa = 1").text(0, 0), "0.00");
    }

    // Data that breaks a rule of ours stops the adoption with the rows concerned; nothing changes.
    void refusals_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("row");
        QTest::newRow("duplicate city") << "insert into korvel.gorod (city) values ('ГОРОД А')"
                                        << "в таблице gorod повторяется gorod_city_key"
                                        << "ГОРОД А: id_gorod=1; id_gorod=3";
        QTest::newRow("duplicate account") << "insert into korvel.abonenti (id_abonenta, id_podezd, "
                                              "n_kvartiri, data_zakld, summa, summa2, dolg) values (100005, "
                                              "1, 999, date '2025-01-01', 0, 0, 0)"
                                           << "в таблице abonenti повторяется abonenti_pkey"
                                           << "100005: id_abonenta=100005; id_abonenta=100005";
        QTest::newRow("subscriber of no entrance")
            << "update korvel.abonenti set id_podezd = 77 where id_abonenta = 100010"
            << "строки таблицы abonenti ссылаются на id_podezd, которого нет в таблице podezd"
            << "id_abonenta=100010 (id_podezd=77)";
        QTest::newRow("payment of no account")
            << "insert into korvel.oplata (id_abonenta, data_platega, summa_platega) values (999999, date "
               "'2025-01-01', 1)"
            << "строки таблицы oplata ссылаются на id_abonenta, которого нет в таблице abonenti"
            << "oplata_id=401 (id_abonenta=999999)";
        QTest::newRow("half a kopeck")
            << "update korvel.abonenti set summa = 0.125 where id_abonenta = 100007"
            << "значения abonenti.summa при округлении до копейки изменились бы на "
               "полкопейки и более"
            << "id_abonenta=100007 (summa=0.125)";
        QTest::newRow("no charging start")
            << "update korvel.abonenti set data_zakld = null where id_abonenta = 100003"
            << "не указана дата начала начислений"
            << "id_abonenta=100003";
        QTest::newRow("column of the wrong kind")
            << "alter table korvel.abonenti alter column data_zakld type text"
            << "столбец abonenti.data_zakld имеет тип text, а эта программа "
               "хранит в нём date"
            << "";
    }
    void refusals() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(QString, row);
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::ForeignLayout layout;
        layout.keys = false;
        testsupport::makeForeignRegister(*s, layout);
        s->exec(change);
        const QStringList before = fingerprint(*s, true);

        setup::RegisterAdoption adoption(*s, archives());
        const setup::AdoptionPlan plan = adoption.survey();
        QCOMPARE(plan.problems.size(), 1);
        QVERIFY2(plan.problems.first().what.contains(message), qPrintable(plan.text()));
        QVERIFY2(plan.problems.first().rows.join('\n').contains(row), qPrintable(plan.text()));
        QVERIFY_THROWS_EXCEPTION(setup::AdoptionRefused, adoption.adopt());

        QTemporaryDir dir;
        const auto run = testsupport::korvelctl({"adopt", "--database", db.name()}, in(dir));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains(message), qPrintable(run.output()));
        QVERIFY(QDir(dir.path()).isEmpty()); // refused before the backup

        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Foreign);
        QCOMPARE(fingerprint(*s, true), before);
        QVERIFY(!schemaExists(*s, setup::RegisterAdoption::kPreviousSchema));
    }

    // init-db says what the register is and how to take it over, and changes nothing.
    void initDbLeavesAForeignRegister() {
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::makeForeignRegister(*s, {});
        const QStringList before = fingerprint(*s, true);
        const auto r = testsupport::korvelctl({"init-db", "--database", db.name()});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("создан другой программой установки") &&
                     r.err.contains("korvelctl adopt --database " + db.name()),
                 qPrintable(r.output()));
        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Foreign);
        QCOMPARE(fingerprint(*s, true), before);
    }

    // A role without rights on the register still learns at start-up what it is; after the
    // adoption, init-db gives the operators' role the adopted register, archives included.
    void operatorRoles() {
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::makeForeignRegister(*s, {});
        Roles roles(db);
        const QString nobody = db.name() + "_nobody", op = db.name() + "_op";
        s->execScript(QStringLiteral("create role %1 login password 'пароль 1';").arg(nobody));
        {
            db::Session outsider(roles.as(nobody));
            outsider.open();
            QCOMPARE(RegisterOrigin::of(outsider), RegisterOrigin::Kind::Foreign);
        }
        setup::RegisterAdoption(*s, archives()).adopt();
        testsupport::KorvelctlOptions o;
        o.environment.insert("KORVEL_OPERATOR_PASSWORD", "пароль 1");
        const auto r = testsupport::korvelctl(
            {"init-db", "--operator", op, "--operator-group", db.name() + "_ops", "--database", db.name()},
            o);
        QVERIFY2(r.status == 0, qPrintable(r.output()));
        db::Session operatorSession(roles.as(op));
        operatorSession.open();
        QCOMPARE(RegisterOrigin::of(operatorSession), RegisterOrigin::Kind::Ours);
        QCOMPARE(operatorSession.read("select count(*) from korvel.d_abonenta").text(0, 0), "300");
        QCOMPARE(operatorSession.read("select count(*) from korvel.d_oplata1_2025").text(0, 0), "30");
    }

    // Killed after every row is copied, while the old schema is being dropped: the register is
    // as before.
    void killedInTheMiddle() {
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::makeForeignRegister(*s, {});
        const QStringList before = fingerprint(*s, true);

        // A reader of the banner holds the drop of the old schema back until it ends.
        auto reader = db.connect();
        auto hold = std::make_unique<db::Transaction>(*reader);
        reader->read("select count(*) from korvel.baner");

        QTemporaryDir dir;
        QProcess adopt;
        adopt.setWorkingDirectory(dir.path());
        adopt.start(QCoreApplication::applicationDirPath() + "/korvelctl",
                    {"adopt", "--database", db.name()});
        QVERIFY(adopt.waitForStarted());
        const QString waiting =
            "select pid from pg_stat_activity where datname = :d and wait_event_type = 'Lock' "
            "and query like 'drop schema%'";
        QVariant pid;
        QString said;
        for (int i = 0; i < 600 && pid.isNull(); ++i) {
            QTest::qWait(100);
            said += QString::fromUtf8(adopt.readAllStandardOutput());
            const db::Result r = s->read(waiting, {{"d", db.name()}});
            if (r.rowCount())
                pid = r.value(0, 0);
        }
        // What it printed before the drop may still be on its way through the pipe.
        for (int i = 0; i < 100 && !said.contains("перенесена таблица zayavka"); ++i) {
            adopt.waitForReadyRead(100);
            said += QString::fromUtf8(adopt.readAllStandardOutput());
        }
        QVERIFY2(!pid.isNull(), qPrintable(said));
        QVERIFY2(said.contains("перенесена таблица zayavka"), qPrintable(said));
        adopt.kill();
        QVERIFY(adopt.waitForFinished());
        hold.reset(); // the drop goes on, and its client is gone before it could commit

        bool gone = false;
        for (int i = 0; i < 300 && !gone; ++i) {
            QTest::qWait(100);
            gone = !s->read("select exists (select 1 from pg_stat_activity where pid = :p)", {{"p", pid}})
                        .scalar()
                        .toBool();
        }
        QVERIFY(gone);
        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Foreign);
        QCOMPARE(fingerprint(*s, true), before);
        QVERIFY(!schemaExists(*s, setup::RegisterAdoption::kPreviousSchema));
    }
};

QTEST_GUILESS_MAIN(TestRegisterAdoption)
#include "test_register_adoption.moc"
