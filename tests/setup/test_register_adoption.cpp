// Taking over a register that another set-up made: registers laid out in the ways such a set-up
// may have chosen are adopted whole; data that breaks a rule, and a run killed half-way, leave
// the register as it was.
#include "payments/core/payment_statements.h"
#include "platform/db/session.h"
#include "setup/register_adoption.h"
#include "setup/register_origin.h"
#include "setup/schema_installer.h"
#include "tests/backup/backup_test_tools.h"
#include "tests/setup/foreign_register.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using setup::RegisterOrigin;

namespace {

// Tables whose row counts open every fingerprint. The two 2025 archive tables are counted like the
// live ones, so a payment lost or doubled in an archive shows up just as one in oplata would.
const QStringList kCounted = {"gorod",   "street",       "firma",       "oborudovanie", "podezd",
                              "tarifi",  "lgota",        "abonenti",    "oplata",       "reestr",
                              "spisarh", "dann",         "baner",       "parol",        "sotrudnik",
                              "zayavka", "oplata1_2025", "oplata2_2025"};

// Hands RegisterAdoption the program's own statements for an archive's table, its view and the
// archive listing, so tests that build an adoption directly use what payments code uses. Each
// lambda just forwards its string to the matching payments::sql function.
setup::ArchiveStatements archives() {
    return {[](const QString& s) { return payments::sql::createArchiveTable(s); },
            [](const QString& s) { return payments::sql::createArchiveView(s); },
            payments::sql::kListArchive};
}

// An amount as the database writes it (double or numeric), in kopecks, or "NULL".
QString kopecks(const db::Result& r, int row, int column) {
    // The word NULL keeps an empty amount apart from zero, so a NULL silently turned into 0
    // changes the fingerprint.
    if (r.isNull(row, column))
        return QStringLiteral("NULL");
    // Goes through the value's text and a double into money::Money, so a double and a numeric
    // holding the same sum give the same kopeck count. That is why a kopeck fingerprint taken
    // before adoption can equal one taken after the column types change.
    return QString::number(money::Money::fromDouble(r.text(row, column).toDouble()).kopecks());
}

// Row counts of every table, every subscriber's amounts, the tariffs and the payments' totals,
// in kopecks; with raw, also exactly as stored.
QStringList fingerprint(db::Session& s, bool raw) {
    // One line per counted table, then one line per amount row, in a fixed order so two
    // fingerprints compare as lists.
    QStringList out;
    for (const QString& t : kCounted)
        out << t + ": " + s.read("select count(*) from korvel." + t).text(0, 0);
    // Each row becomes its first column followed by the kopecks of every other column. With raw,
    // the stored text is added after '=', e.g. a double 12.5 gives "1250=12.5", so even a change
    // finer than a kopeck shows up.
    auto amounts = [&](const QString& sql) {
        const db::Result r = s.read(sql);
        for (int i = 0; i < r.rowCount(); ++i) {
            QString line = r.text(i, 0);
            for (int c = 1; c < r.columnCount(); ++c)
                line += ' ' + kopecks(r, i, c) + (raw ? '=' + r.text(i, c) : QString());
            out << line;
        }
    };
    // The ::text casts make raw mode show the value exactly as the server prints its own type,
    // before any rounding on the client side.
    amounts("select id_abonenta, summa::text, summa2::text, dolg::text from korvel.abonenti order by 1");
    amounts("select id_tarifa, znachenie::text from korvel.tarifi order by 1");
    // One row with two totals: the payments are compared by their sums in oplata and in the first
    // 2025 archive, not one by one.
    amounts("select 'payments', (select sum(summa_platega) from korvel.oplata)::text, "
            "(select sum(summa_platega) from korvel.oplata1_2025)::text");
    return out;
}

// Runs korvelctl inside the temporary directory, so the backup adopt writes lands there and the
// test can find it or see that there is none.
testsupport::KorvelctlOptions in(const QTemporaryDir& dir) {
    testsupport::KorvelctlOptions o;
    o.workingDirectory = dir.path();
    return o;
}

// The schemas a run of adopt may have left aside.
QString asideSchemas(db::Session& s) {
    // Finds the schemas whose names start with the adoption's aside prefix. The names are joined
    // by commas, and coalesce turns no such schema into an empty string, which tests compare with
    // QString(). busyRegister uses the result as a single schema name.
    return s
        .read(
            "select coalesce(string_agg(nspname, ','), '') from pg_namespace where starts_with(nspname, :p)",
            {{"p", setup::RegisterAdoption::kAsidePrefix}})
        .scalar()
        .toString();
}

// Tables, views, sequences, functions and extensions of every schema but the system's and, with
// ours, korvel: what another set-up's register and its neighbours are made of.
QStringList objectsBeside(db::Session& s, bool ours) {
    // System schemas are always left out. With ours, korvel is left out too, because adoption
    // builds the program's own register there.
    const QString schemas = QStringLiteral("n.nspname !~ '^pg_' and n.nspname <> 'information_schema'") +
                            (ours ? QStringLiteral(" and n.nspname <> 'korvel'") : QString());
    QStringList out;
    // Only names and kinds are listed, never the schema. Relkinds r, p, v, m, S and f are tables,
    // partitioned tables, views, materialized views, sequences and foreign tables. Functions
    // follow by name, and then the database's extensions.
    const db::Result r = s.read(
        "select c.relname || ':' || c.relkind::text from pg_class c join pg_namespace n on n.oid = "
        "c.relnamespace "
        "where " +
        schemas +
        " and c.relkind in ('r', 'p', 'v', 'm', 'S', 'f') "
        "union all select p.proname || '()' from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
        "where " +
        schemas +
        // pgcrypto comes with the program's register where it is missing.
        " union all select 'extension ' || extname from pg_extension where extname <> 'pgcrypto' order by 1");
    // Rows come back already sorted by the query's order by, so two calls can be compared as
    // lists.
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, 0);
    return out;
}

// The functions and triggers of the register, by name and arguments.
QString programObjects(db::Session& s) {
    // Gives one sorted string of every function signature and every user-visible trigger in
    // korvel. Triggers that PostgreSQL makes internally, such as those behind foreign keys, are
    // left out by tgisinternal.
    return s
        .read("select string_agg(x, ', ' order by x) from ("
              "select p.proname || '(' || oidvectortypes(p.proargtypes) || ')' as x from pg_proc p "
              "where p.pronamespace = 'korvel'::regnamespace "
              "union all select t.tgname || ' on ' || t.tgrelid::regclass::text from pg_trigger t "
              "join pg_class c on c.oid = t.tgrelid "
              "where c.relnamespace = 'korvel'::regnamespace and not t.tgisinternal) o")
        .scalar()
        .toString();
}

// Login roles of the cluster named after the test database, dropped with what they own.
struct Roles {
    // Keeps a reference to the TestDatabase, so a Roles must be declared after the database it
    // names and go out of scope before it.
    Roles(const testsupport::TestDatabase& db) : db(db) {}
    // Opens a fresh connection and drops only those of the three role names that exist. drop owned
    // comes first because PostgreSQL will not drop a role that still owns objects or holds grants.
    ~Roles() {
        auto s = db.connect();
        for (const QString& r : {db.name() + "_nobody", db.name() + "_op", db.name() + "_ops"})
            if (s->read("select 1 from pg_roles where rolname = :r", {{"r", r}}).rowCount())
                s->execScript(QStringLiteral("drop owned by %1; drop role %1;").arg(r));
    }
    // Connection settings of the test database with the user swapped for a role. The password is
    // the one this file gives the roles it creates.
    db::ConnectionSettings as(const QString& role) const {
        db::ConnectionSettings s = db.settings();
        s.user = role;
        s.password = "пароль 1";
        return s;
    }
    const testsupport::TestDatabase& db;
};

} // namespace

// Each slot builds its own TestDatabase holding a foreign register, then drives adoption either
// through korvelctl or through setup::RegisterAdoption directly.
class TestRegisterAdoption : public QObject {
    Q_OBJECT

private slots:
    // Four layouts, and each flag appears both true and false across them. The columns follow the
    // field order of ForeignLayout, which the braced list in adopted relies on.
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
    // The whole path: dry run, adoption with backup, restore of that backup, backup and restore of
    // the adopted register, idempotence, then the program's everyday commands on the result.
    void adopted() {
        QFETCH(QString, money);
        QFETCH(bool, varchar);
        QFETCH(bool, keys);
        QFETCH(bool, missingArchive);
        QFETCH(bool, hashed);
        testsupport::TestDatabase db;
        auto s = db.connect();
        // Aggregate initialisation in ForeignLayout's field order: money, varchar, keys,
        // missingArchive, hashedPasswords.
        testsupport::makeForeignRegister(*s, {money, varchar, keys, missingArchive, hashed});
        // Kopeck fingerprint, to compare after the adoption changes the money types. The raw one
        // must stay equal through the dry run, to the last digit.
        const QStringList before = fingerprint(*s, false);
        const QStringList raw = fingerprint(*s, true);
        QTemporaryDir dir;
        const QStringList database{"--database", db.name()};

        // The plan: money rounded (six amounts a ten-thousandth of a kopeck off), passwords, archives.
        const auto dry = testsupport::korvelctl(QStringList{"adopt", "--dry-run"} + database, in(dir));
        QVERIFY2(dry.status == 0, qPrintable(dry.output()));
        // 300 subscribers' summa values; six of them sit a ten-thousandth of a kopeck off, so
        // rounding to numeric(12,2) changes six.
        QVERIFY2(dry.out.contains("abonenti.summa: " + money +
                                  " → numeric(12,2), значений 300, изменено округлением 6,"),
                 qPrintable(dry.out));
        // The foreign register has two plain-text passwords; with hashedPasswords, one of them is
        // already a hash, so one is left to replace.
        QVERIFY2(dry.out.contains(QString("открытым текстом: %1 — заменяются хешами").arg(hashed ? 1 : 2)),
                 qPrintable(dry.out));
        // Archive 1_2025 exists and holds 30 payments.
        QVERIFY(dry.out.contains("1_2025: найден, платежей 30"));
        QVERIFY(dry.out.contains("абонентов без id_lgoti: 12 — начисление и долг им не считаются"));
        // The line about archive 3_2025 appears only when spisarh lists an archive whose table is
        // missing.
        QCOMPARE(dry.out.contains("3_2025: таблицы oplata3_2025 нет"), missingArchive);
        QVERIFY(dry.out.contains(
            "ключи, ограничения и индексы abonenti (данные им удовлетворяют): abonenti_apartment_key, "
            "abonenti_data_zakld_range, abonenti_fio_idx, abonenti_id_lgoti_fkey,"));
        // 300 subscribers numbered from 100001, so the sequence must resume at 100301. The insert
        // further down checks that value.
        QVERIFY(dry.out.contains(
            "последовательность korvel.abonenti_id_abonenta_seq: следующее значение 100301"));
        // After the dry run the register is still foreign, every stored value is unchanged and no
        // backup file was written.
        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Foreign);
        QCOMPARE(fingerprint(*s, true), raw);
        QVERIFY(QDir(dir.path()).isEmpty());

        // The real run must leave exactly one non-empty backup named after the database.
        const auto run = testsupport::korvelctl(QStringList{"adopt"} + database, in(dir));
        QVERIFY2(run.status == 0, qPrintable(run.output()));
        const QFileInfoList backups = QDir(dir.path()).entryInfoList({db.name() + "-before-adopt-*.backup"});
        QCOMPARE(backups.size(), 1);
        QVERIFY(backups.first().size() > 0);
        // Kopeck fingerprint only: the money types have changed, so the raw text may differ while
        // the sums may not.
        QCOMPARE(fingerprint(*s, false), before);
        // The archive now has the program's view over it, showing the same 30 payments.
        QCOMPARE(s->read("select count(*) from korvel.d_oplata1_2025").text(0, 0), "30");

        // The backup taken before goes back through the same door: korvelctl restore takes the
        // other set-up's rows over as adopt did.
        const QString target = db.name() + "_back";
        // DatabasesToDrop takes care of the restore target when this scope ends.
        backuptest::DatabasesToDrop cleanup({target});
        const auto restored =
            testsupport::korvelctl({"restore", "--database", target, backups.first().absoluteFilePath()});
        // Only the tail of the output is printed, to keep a long restore log short.
        QVERIFY2(restored.status == 0, qPrintable(restored.output().right(900)));
        {
            auto back = backuptest::connectTo(target);
            // Restoring the pre-adoption backup yields a register of the program's own kind with
            // the same sums and archive view, so restore adopts as adopt does.
            QCOMPARE(RegisterOrigin::of(*back), RegisterOrigin::Kind::Ours);
            QCOMPARE(fingerprint(*back, false), before);
            QCOMPARE(back->read("select count(*) from korvel.d_oplata1_2025").text(0, 0), "30");
        }
        // The adopted register's own backups leave the old tables aside and restore.
        if (keys) {
            const QString again = dir.filePath("again.backup");
            QCOMPARE(testsupport::korvelctl({"backup", again, "--database", db.name()}).status, 0);
            const QString copy = db.name() + "_copy";
            backuptest::DatabasesToDrop copies({copy});
            const auto back = testsupport::korvelctl({"restore", "--database", copy, again});
            QVERIFY2(back.status == 0, qPrintable(back.output().right(900)));
            QCOMPARE(fingerprint(*backuptest::connectTo(copy), false), before);
        }
        // Every entrance's korpus comes out as "-". A NULL left behind would show as the word
        // NULL, so none or empty has become the single form "-".
        QCOMPARE(
            s->read("select string_agg(coalesce(korpus, 'NULL'), ',' order by id_podezd) from korvel.podezd")
                .text(0, 0),
            "-,-,-,-"); // none, empty: one form of no building

        // Taken over once: adopt and the installer have nothing more to do.
        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Ours);
        // An adopted register needs no upgrade step, a second adopt only reports that this program
        // made it, and init-db accepts it without touching any data.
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
        // A password nobody has must match no row, so the hash check does not accept everything.
        QVERIFY(
            !s->read(
                  "select exists (select 1 from korvel.parol where parol = korvel.parol_hash('0000', parol))")
                 .scalar()
                 .toBool());
        // The foreign register has two cities, so the next city must get id 3: each sequence
        // resumes after the largest existing key.
        QCOMPARE(s->read("insert into korvel.gorod (city) values ('НОВЫЙ') returning id_gorod").text(0, 0),
                 "3");
        // Subscriber numbers continue after 100300.
        QCOMPARE(s->read("insert into korvel.abonenti (id_podezd, n_kvartiri, data_zakld) values (1, 1000, "
                         "current_date) returning id_abonenta")
                     .text(0, 0),
                 "100301");
        // 400 payments are already in oplata, so the next one gets oplata_id 401.
        QCOMPARE(
            s->read("insert into korvel.oplata (id_abonenta, data_platega, summa_platega) values (100001, "
                    "current_date, 1) returning oplata_id")
                .text(0, 0),
            "401");

        // The debtors, a notice and a statement are made from the adopted register.
        const auto debtors = testsupport::korvelctl(QStringList{"debtors"} + database);
        // The debtors report must come from the adopted register and list subscriber 100001.
        QVERIFY2(debtors.status == 0 && debtors.out.contains("100001"), qPrintable(debtors.output()));
        // Each command writes a PDF for account 100001. Only the file's first five bytes, the PDF
        // header, are checked.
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
        // Money kept as real (float4) carries only about seven significant digits, so this checks
        // that the adoption reads the stored value itself.
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::ForeignLayout layout;
        layout.money = QStringLiteral("real");
        testsupport::makeForeignRegister(*s, layout);
        // 12345.67 as real is only the nearest float4, and 0.1 is not exact either; both must
        // still come out to the kopeck.
        s->exec("update korvel.abonenti set summa = 12345.67, dolg = 0.1 where id_abonenta = 100001");
        // RegisterAdoption is driven directly, with no korvelctl and no backup; survey must find
        // nothing to refuse before adopt runs.
        setup::RegisterAdoption adoption(*s, archives());
        const setup::AdoptionPlan plan = adoption.survey();
        QVERIFY2(plan.adoptable(), qPrintable(plan.text()));
        adoption.adopt();
        // Both amounts come out as written, with two decimals.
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
        // journalDifferences must be empty, so the opening entries agree with the balances taken
        // over.
        const QString differences = testsupport::journalDifferences(*s);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    // Empty amounts are listed and stop the adoption, or are taken as 0 and said so when the
    // administrator asks for it; a subscriber never drops out of the debts for a NULL.
    void emptyMoney() {
        // Without keys, so that NULLs alone decide the outcome.
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::ForeignLayout layout;
        layout.keys = false;
        testsupport::makeForeignRegister(*s, layout);
        // Two NULL debts and one NULL tariff, to be listed by column and row.
        s->exec("update korvel.abonenti set dolg = null where id_abonenta in (100002, 100003)");
        s->exec("update korvel.tarifi set znachenie = null where id_tarifa = 1");
        QTemporaryDir dir;
        // The dry run already refuses with status 1 and names the rows, 100003 among them.
        const auto refused = testsupport::korvelctl({"adopt", "--dry-run", "--database", db.name()}, in(dir));
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.out.contains("в abonenti.dolg пустые суммы (NULL)"), qPrintable(refused.output()));
        QVERIFY2(refused.out.contains("id_abonenta=100003"), qPrintable(refused.output()));
        QVERIFY2(refused.out.contains("в tarifi.znachenie пустые суммы (NULL)"),
                 qPrintable(refused.output()));

        // With --null-money-as-zero the run succeeds, reports how many values it set per column (2
        // and 1), and leaves no NULL debt.
        const auto run =
            testsupport::korvelctl({"adopt", "--null-money-as-zero", "--database", db.name()}, in(dir));
        QVERIFY2(run.status == 0, qPrintable(run.output()));
        QVERIFY2(run.out.contains("abonenti.dolg: значений 2"), qPrintable(run.out));
        QVERIFY2(run.out.contains("tarifi.znachenie: значений 1"), qPrintable(run.out));
        QCOMPARE(s->read("select count(*) from korvel.abonenti where dolg is null").text(0, 0), "0");
        QCOMPARE(s->read("select dolg::text from korvel.abonenti where id_abonenta = 100003").text(0, 0),
                 "0.00");
        QCOMPARE(s->read("select znachenie::text from korvel.tarifi where id_tarifa = 1").text(0, 0), "0.00");

        // The backup adopt took first holds the empty amounts: korvelctl restore refuses it the same
        // way, naming the flag it takes too, and with the flag takes them as 0.
        const QFileInfoList backups = QDir(dir.path()).entryInfoList({db.name() + "-before-adopt-*.backup"});
        QCOMPARE(backups.size(), 1);
        const QString target = db.name() + "_back";
        backuptest::DatabasesToDrop cleanup({target});
        const QString file = backups.first().absoluteFilePath();
        // Restore refuses the same data the same way and names the flag that would let it through.
        const auto notRestored = testsupport::korvelctl({"restore", "--database", target, file});
        QCOMPARE(notRestored.status, 1);
        QVERIFY2(notRestored.output().contains("в abonenti.dolg пустые суммы (NULL)") &&
                     notRestored.output().contains("restore) с --null-money-as-zero"),
                 qPrintable(notRestored.output().right(900)));
        // With the flag, restore writes 0.00 where the NULLs were.
        const auto restored =
            testsupport::korvelctl({"restore", "--null-money-as-zero", "--database", target, file});
        QVERIFY2(restored.status == 0, qPrintable(restored.output().right(900)));
        auto back = backuptest::connectTo(target);
        QCOMPARE(back->read("select dolg::text from korvel.abonenti where id_abonenta = 100003").text(0, 0),
                 "0.00");
        QCOMPARE(back->read("select znachenie::text from korvel.tarifi where id_tarifa = 1").text(0, 0),
                 "0.00");
    }

    // Data that breaks a rule of ours stops the adoption with the rows concerned; nothing changes.
    void refusals_data() {
        // Each row gives SQL that breaks one rule, text the single reported problem must contain,
        // and text its listed rows must contain.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("row");
        // A second ГОРОД А is given id 3, so both ids of the duplicate are listed.
        QTest::newRow("duplicate city") << "insert into korvel.gorod (city) values ('ГОРОД А')"
                                        << "в таблице gorod повторяется gorod_city_key"
                                        << "ГОРОД А: id_gorod=1; id_gorod=3";
        // The same account number inserted twice, listed once per occurrence.
        QTest::newRow("duplicate account") << "insert into korvel.abonenti (id_abonenta, id_podezd, "
                                              "n_kvartiri, data_zakld, summa, summa2, dolg) values (100005, "
                                              "1, 999, date '2025-01-01', 0, 0, 0)"
                                           << "в таблице abonenti повторяется abonenti_pkey"
                                           << "100005: id_abonenta=100005; id_abonenta=100005";
        // An entrance id that no podezd row has.
        QTest::newRow("subscriber of no entrance")
            << "update korvel.abonenti set id_podezd = 77 where id_abonenta = 100010"
            << "строки таблицы abonenti ссылаются на id_podezd, которого нет в таблице podezd"
            << "id_abonenta=100010 (id_podezd=77)";
        // The new payment takes oplata_id 401 and points at an account that does not exist.
        QTest::newRow("payment of no account")
            << "insert into korvel.oplata (id_abonenta, data_platega, summa_platega) values (999999, date "
               "'2025-01-01', 1)"
            << "строки таблицы oplata ссылаются на id_abonenta, которого нет в таблице abonenti"
            << "oplata_id=401 (id_abonenta=999999)";
        // 0.125 lies exactly half a kopeck from both 0.12 and 0.13, so rounding would change it by
        // half a kopeck.
        QTest::newRow("half a kopeck")
            << "update korvel.abonenti set summa = 0.125 where id_abonenta = 100007"
            << "значения abonenti.summa при округлении до копейки изменились бы на "
               "полкопейки и более"
            << "id_abonenta=100007 (summa=0.125)";
        // A subscriber with no date for the start of charging.
        QTest::newRow("no charging start")
            << "update korvel.abonenti set data_zakld = null where id_abonenta = 100003"
            << "не указана дата начала начислений"
            << "id_abonenta=100003";
        // 250.004 rounds to 250.00 and then collides with tariff 1's pair of value and
        // description. The key is checked on the rounded values, so the clash shows ids 1 and 3.
        QTest::newRow("tariffs one once rounded")
            << "insert into korvel.tarifi (znachenie, opisanie) values (250.004, 'ОСНОВНОЙ')"
            << "в таблице tarifi повторяется tarifi_znachenie_opisanie_key"
            << "250.00, ОСНОВНОЙ: id_tarifa=1; id_tarifa=3";
        // ' - ' trimmed becomes "-", the same address as entrance 3. The new entrance takes id 5.
        QTest::newRow("entrances one once no building is \"-\"")
            << "insert into korvel.podezd (id_street, id_firmi, n_dom, korpus, n_podezda) values (1, 1, 3, ' "
               "- ', 1)"
            << "в таблице podezd повторяется podezd_address_key"
            << "id_podezd=3; id_podezd=5";
        // -1e20 is beyond the range check on payment amounts; the listing shows it in full with
        // two decimals.
        QTest::newRow("payment no register can hold")
            << "update korvel.oplata set summa_platega = -1e20 where oplata_id = 5"
            << "строки таблицы oplata не подходят для базы программы: нарушено условие "
               "oplata_summa_platega_range"
            << "oplata_id=5 (summa_platega=-100000000000000000000.00)";
        // An archived payment is held to the same date range as a live one.
        QTest::newRow("archived payment of the year 3000")
            << "update korvel.oplata1_2025 set data_platega = date '3000-01-01' where oplata_id = 3"
            << "строки таблицы oplata1_2025 не подходят для базы программы: нарушено условие "
               "oplata_data_platega_range"
            << "oplata_id=3 (data_platega=3000-01-01)";
        // dolg turned into text and holding a word, so the value cannot be read as a number.
        QTest::newRow("amount written in words")
            << "alter table korvel.abonenti alter column dolg type text; "
               "update korvel.abonenti set dolg = 'сто' where id_abonenta = 100004"
            << "в abonenti.dolg не число"
            << "id_abonenta=100004 (dolg=сто)";
        // A column whose type cannot be the program's is refused without rows, so the expected row
        // text is empty and matches any listing.
        QTest::newRow("column of the wrong kind")
            << "alter table korvel.abonenti alter column data_zakld type text"
            << "столбец abonenti.data_zakld имеет тип text, а эта программа "
               "хранит в нём date"
            << "";
    }
    // The same refusal must come from survey, from adopt called directly and from korvelctl, and
    // must leave the register as it was.
    void refusals() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(QString, row);
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::ForeignLayout layout;
        layout.keys = false;
        testsupport::makeForeignRegister(*s, layout);
        // execScript, because some changes are several statements.
        s->execScript(change);
        const QStringList before = fingerprint(*s, true);

        setup::RegisterAdoption adoption(*s, archives());
        const setup::AdoptionPlan plan = adoption.survey();
        // Exactly one problem, so the change did not also break some other rule.
        QCOMPARE(plan.problems.size(), 1);
        QVERIFY2(plan.problems.first().what.contains(message), qPrintable(plan.text()));
        QVERIFY2(plan.problems.first().rows.join('\n').contains(row), qPrintable(plan.text()));
        // adopt refuses by itself even though survey was called first, so the check does not
        // depend on the plan being read.
        QVERIFY_THROWS_EXCEPTION(setup::AdoptionRefused, adoption.adopt());

        QTemporaryDir dir;
        const auto run = testsupport::korvelctl({"adopt", "--database", db.name()}, in(dir));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains(message), qPrintable(run.output()));
        // korvelctl refuses before it writes its backup.
        QVERIFY(QDir(dir.path()).isEmpty()); // refused before the backup

        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Foreign);
        QCOMPARE(fingerprint(*s, true), before);
        // No aside schema was left behind.
        QCOMPARE(asideSchemas(*s), QString());
    }

    // Money of every kind a register may keep is taken at its exact value and rounded to the
    // kopeck where that changes it by less than half a kopeck; anything else is refused, named.
    void moneyKinds_data() {
        // Each row sets summa of subscriber 100001 to a stored value in a given type. An empty
        // adopted means the value must be refused with the problem text.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("adopted"); // empty: refused
        QTest::addColumn<QString>("problem");
        // The real nearest to 0.1 rounds to 0.10.
        QTest::newRow("real") << "real"
                              << "0.1"
                              << "0.10"
                              << "";
        // 0.125 is exact in binary floating point, so it really is half a kopeck off and is
        // refused.
        QTest::newRow("float4 too fine") << "float4"
                                         << "0.125"
                                         << ""
                                         << "полкопейки и более";
        // 10.0049 is 0.49 of a kopeck from 10.00, so rounding is allowed.
        QTest::newRow("numeric(12,4) rounds") << "numeric(12,4)"
                                              << "10.0049"
                                              << "10.00"
                                              << "";
        // 10.0050 is exactly half a kopeck off, which is refused just as more would be.
        QTest::newRow("numeric(12,4) half a kopeck") << "numeric(12,4)"
                                                     << "10.0050"
                                                     << ""
                                                     << "полкопейки и более";
        QTest::newRow("money") << "money"
                               << "1234.56"
                               << "1234.56"
                               << "";
        // Text with spaces and a decimal comma is read as 99.50.
        QTest::newRow("text with a comma") << "text"
                                           << " 99,50 "
                                           << "99.50"
                                           << "";
        QTest::newRow("text not a number") << "text"
                                           << "12.3.4"
                                           << ""
                                           << "в abonenti.summa не число";
        // An empty string is reported as an empty amount, the same way a NULL is.
        QTest::newRow("empty text") << "text"
                                    << ""
                                    << ""
                                    << "в abonenti.summa пустые суммы (NULL)";
    }
    // The summa column is first turned into the tested type for every subscriber, then one value
    // is set.
    void moneyKinds() {
        QFETCH(QString, type);
        QFETCH(QString, stored);
        QFETCH(QString, adopted);
        QFETCH(QString, problem);
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::ForeignLayout layout;
        layout.keys = false;
        testsupport::makeForeignRegister(*s, layout);
        // The USING clause first rounds every existing summa to kopecks, so only subscriber
        // 100001's value can raise a problem. The arg fills both %1.
        s->execScript(
            QStringLiteral(
                "alter table korvel.abonenti alter column summa type %1 using round(summa::numeric, 2)::%1;")
                .arg(type));
        // money reads its text in the server's currency format: given as a number.
        s->exec("update korvel.abonenti set summa = cast(:v as text)::" +
                    (type == "money" ? "numeric::money" : type) + " where id_abonenta = 100001",
                {{"v", stored}});
        setup::RegisterAdoption adoption(*s, archives());
        const setup::AdoptionPlan plan = adoption.survey();
        // Refused rows stop at the plan: one problem, naming 100001.
        if (adopted.isEmpty()) {
            QCOMPARE(plan.problems.size(), 1);
            QVERIFY2(plan.problems.first().what.contains(problem), qPrintable(plan.text()));
            QVERIFY2(plan.problems.first().rows.join('\n').contains("id_abonenta=100001"),
                     qPrintable(plan.text()));
            return;
        }
        QVERIFY2(plan.adoptable(), qPrintable(plan.text()));
        adoption.adopt();
        QCOMPARE(s->read("select summa::text from korvel.abonenti where id_abonenta = 100001").text(0, 0),
                 adopted);
    }

    // Rows read from a file come as text: each value is read as its column's kind, and those that
    // are none (a day no month has, a number too large for its column, a word for a flag) are
    // listed; the rest are taken over.
    void textRows() {
        // Rows read from a file arrive as text, so several of abonenti's columns are made text to
        // match.
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::ForeignLayout layout;
        layout.keys = false;
        testsupport::makeForeignRegister(*s, layout);
        s->execScript("alter table korvel.abonenti alter column data_zakld type text, alter column id_podezd "
                      "type text, "
                      "alter column otkl type text, alter column summa type text;");
        // With setRowsAsText, the converted but otherwise valid data must survive the survey. On
        // failure only the part of the plan that lists problems is printed.
        setup::RegisterAdoption clean(*s, archives());
        clean.setRowsAsText(true);
        const setup::AdoptionPlan fine = clean.survey();
        QVERIFY2(fine.adoptable(), qPrintable(fine.text().mid(fine.text().indexOf("Регистр нельзя"))));

        // Three values with no reading in their column's type: 29 February in 2025, which is not a
        // leap year; 99999999999, above PostgreSQL's integer maximum of 2147483647; and a word
        // that is not one of PostgreSQL's boolean inputs.
        s->execScript("update korvel.abonenti set data_zakld = '2025-02-29' where id_abonenta = 100003;"
                      "update korvel.abonenti set id_podezd = '99999999999' where id_abonenta = 100004;"
                      "update korvel.abonenti set otkl = 'да' where id_abonenta = 100005;");
        // A new adoption object surveys the changed rows.
        setup::RegisterAdoption adoption(*s, archives());
        adoption.setRowsAsText(true);
        const setup::AdoptionPlan plan = adoption.survey();
        const QString text = plan.text();
        QVERIFY2(text.contains("значения abonenti.data_zakld не читаются как date") &&
                     text.contains("id_abonenta=100003 (data_zakld=2025-02-29)"),
                 qPrintable(text));
        QVERIFY2(text.contains("значения abonenti.id_podezd не читаются как integer") &&
                     text.contains("id_abonenta=100004 (id_podezd=99999999999)"),
                 qPrintable(text));
        QVERIFY2(text.contains("значения abonenti.otkl не читаются как boolean") &&
                     text.contains("id_abonenta=100005 (otkl=да)"),
                 qPrintable(text));
        // Exactly the three bad values, each under its own column.
        QCOMPARE(plan.problems.size(), 3);
    }

    // Registers that try to have their code run, or that keep company: through korvelctl adopt,
    // nothing of the other set-up's code runs (the trip wire stays empty), nothing of it or around
    // it is dropped, and the register made has exactly the program's functions and triggers.
    void hostileRegisters_data() {
        // change is SQL run on the register, with %1 standing for the database name. args are
        // extra korvelctl arguments, status the expected exit code, said text the output must
        // contain, and holds an SQL test that must be true after a successful run, empty when
        // refused.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("holds"); // true afterwards

        // Every hook calls korvel.trip, which writes to the trip wire. Afterwards the new column
        // must keep its 300 values and its not-null rule, but lose the default that calls their
        // code.
        QTest::newRow("their code in a default, a trigger and a policy")
            << "alter table korvel.abonenti add column pometka text not null default korvel.trip();"
               "create trigger t before insert or update on korvel.oplata for each row "
               "execute function korvel.trip_row();"
               "alter table korvel.tarifi enable row level security; alter table korvel.tarifi force row "
               "level "
               "security; create policy p on korvel.tarifi using (korvel.trip() = 'x');"
            << QStringList() << 0 << "не переносится: оно вызывает объекты другой программы"
            << "select (select count(*) from korvel.abonenti where pometka = 'x') = 300 and "
               "(select column_default is null and is_nullable = 'NO' from information_schema.columns "
               "where table_schema = 'korvel' and table_name = 'abonenti' and column_name = 'pometka')";
        // A domain called public.numeric, whose check calls their code, must not pass for the
        // server's numeric: the column is refused.
        QTest::newRow("a domain named like a server type")
            << "create domain public.numeric as double precision check (korvel.trip() = 'x');"
               "alter table korvel.tarifi alter column znachenie type public.numeric;"
            << QStringList() << 1 << "столбец tarifi.znachenie имеет тип"
            << "";
        // An event trigger would run their code on any DDL, so the adoption is refused before it
        // runs any.
        QTest::newRow("an event trigger")
            << "create function korvel.trip_ddl() returns event_trigger language plpgsql as "
               "$$ begin perform korvel.trip(); end $$;"
               "create event trigger trip_ddl on ddl_command_start execute function korvel.trip_ddl();"
            << QStringList() << 1 << "в базе данных включены событийные триггеры"
            << "";
        // A table and a view owned by another role. The view over pg_authid is listed as archive
        // 7_2025. Afterwards every object in korvel must belong to the current user, and that view
        // must be gone.
        QTest::newRow("objects an operator owns")
            << "create role %1_op; alter table korvel.reestr owner to %1_op;"
               "create view korvel.d_oplata7_2025 as select * from pg_authid; alter view "
               "korvel.d_oplata7_2025 "
               "owner to %1_op; insert into korvel.spisarh (imy) values ('7_2025');"
            << QStringList() << 0 << "таблица reestr — владелец %1_op"
            << "select not exists (select 1 from pg_class c where c.relnamespace = 'korvel'::regnamespace "
               "and c.relowner <> (select oid from pg_roles where rolname = current_user)) "
               "and to_regclass('korvel.d_oplata7_2025') is null";
        // A schema_version table of their own is reported as unknown, and the program's versions
        // are recorded in it.
        QTest::newRow("their own schema_version")
            << "create table korvel.schema_version (version varchar(20), installed date);"
               "insert into korvel.schema_version values ('3.2', date '2020-01-01');"
            << QStringList() << 0 << "таблица schema_version (этой программе неизвестна)"
            << "select count(*) >= 20 from korvel.schema_version";
        // An archive table that spisarh does not list is found, entered in spisarh, and given the
        // program's view.
        QTest::newRow("an archive spisarh does not list")
            << "create table korvel.oplata12_2024 (oplata_id serial primary key, id_abonenta bigint not "
               "null, "
               "data_platega date not null, summa_platega numeric(1000,2) not null, prizn varchar(100));"
               "insert into korvel.oplata12_2024 (id_abonenta, data_platega, summa_platega, prizn) "
               "values (100001, date '2024-12-05', 100.50, 'Банк');"
            << QStringList() << 0 << "12_2024: найден, платежей 1 (в spisarh не записан — записывается)"
            << "select exists (select 1 from korvel.spisarh where imy = '12_2024') "
               "and (select sum(summa_platega) from korvel.d_oplata12_2024) = 100.50";
        // Every table moved to public and korvel dropped: the register must be found in public and
        // its 300 subscribers kept.
        QTest::newRow("register in public")
            << "do $$ declare r record; begin for r in select relname from pg_class "
               "where relnamespace = 'korvel'::regnamespace and relkind = 'r' loop "
               "execute format('alter table korvel.%I set schema public', r.relname); end loop; end $$;"
               "drop schema korvel cascade;"
            << QStringList() << 0 << "Схема регистра: public."
            << "select (select count(*) from public.abonenti) = 300";
        // The same register in a renamed schema is found under that name.
        QTest::newRow("register in a schema of its own")
            << "alter schema korvel rename to domofon;" << QStringList() << 0 << "Схема регистра: domofon."
            << "select (select count(*) from domofon.abonenti) = 300";
        // A second schema holding tables named abonenti and oplata makes the choice ambiguous, and
        // the run is refused.
        QTest::newRow("two registers")
            << "create schema second; create table second.abonenti (id_abonenta bigint);"
               "create table second.oplata (oplata_id integer);"
            << QStringList() << 1 << "регистров другой программы несколько: в схемах korvel, second"
            << "";
        // --schema settles the choice, and the other schema is left alone.
        QTest::newRow("two registers, one named")
            << "create schema second; create table second.abonenti (id_abonenta bigint);"
               "create table second.oplata (oplata_id integer);"
            << QStringList{"--schema", "korvel"} << 0 << "Схема регистра: korvel."
            << "select to_regclass('second.abonenti') is not null";
        // Objects in other that depend on the register (a view, a foreign key, a column of its
        // composite type and one of its extension's type) must keep their rows and all three
        // columns.
        QTest::newRow("an extension, a view, a key and columns of another schema on it")
            << "create extension hstore schema korvel; create schema other;"
               "create view other.debts as select id_abonenta, dolg from korvel.abonenti;"
               "create table other.notes (id_abonenta bigint references korvel.abonenti, city korvel.gorod, "
               "tags korvel.hstore);"
               "insert into other.notes values (100001, row(1, 'ГОРОД А')::korvel.gorod, 'a=>1');"
            << QStringList() << 0 << "other.debts"
            << "select (select count(*) from other.debts) = 300 and (select count(*) from other.notes) = 1 "
               "and exists (select 1 from pg_constraint where conrelid = 'other.notes'::regclass "
               "and contype = 'f') and (select count(*) from pg_attribute where attrelid = "
               "'other.notes'::regclass and attnum > 0 and not attisdropped) = 3";
    }
    // The comparisons rely on the trip wire: any call of their code leaves a row in
    // public.tripwire.
    void hostileRegisters() {
        QFETCH(QString, change);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QString, holds);
        // The program's functions and triggers as a clean test database holds them. The inner
        // scope ends that database's lifetime before this test's own is created.
        QString fresh;
        {
            testsupport::TestDatabase clean;
            fresh = programObjects(*clean.connect());
        }
        testsupport::TestDatabase db;
        auto s = db.connect();
        // The default layout: double precision money, varchar, keys, no missing archive, plain
        // passwords.
        testsupport::makeForeignRegister(*s, {});
        // Declared after db, so the roles a row creates are dropped while the database still
        // exists.
        Roles roles(db);
        const QStringList before = fingerprint(*s, false);
        s->execScript("create table public.tripwire (what text);"
                      "create function korvel.trip() returns text language plpgsql as "
                      "$$ begin insert into public.tripwire values ('ran'); return 'x'; end $$;"
                      "create function korvel.trip_row() returns trigger language plpgsql as "
                      "$$ begin perform korvel.trip(); return new; end $$;");
        // Puts the database name into the change and the expected text, so each test uses roles of
        // its own.
        const auto named = [&](QString text) { return text.replace("%1", db.name()); };
        s->execScript(named(change));
        // Setting up can itself call trip, for instance when the column default fills existing
        // rows, so only calls made during the run count.
        s->exec("truncate public.tripwire");
        // Snapshot with korvel included: on refusal, everything must be exactly as it was.
        const QStringList beside = objectsBeside(*s, false);

        QTemporaryDir dir;
        const auto run =
            testsupport::korvelctl(QStringList{"adopt", "--database", db.name()} + args, in(dir));
        QVERIFY2(run.status == status, qPrintable(run.output()));
        QVERIFY2(run.out.contains(named(said)), qPrintable(run.output()));
        QCOMPARE(s->read("select count(*) from public.tripwire").text(0, 0), "0");
        if (status != 0) {
            QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Foreign);
            QCOMPARE(objectsBeside(*s, false), beside);
            return;
        }
        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Ours);
        // The names carry no schema, so this list after the run, without korvel, can only match
        // the earlier one with korvel if every object of theirs still exists somewhere, such as
        // the schema set aside.
        QCOMPARE(objectsBeside(*s, true), beside);
        // An archive found beside spisarh's is entered in it.
        const auto listed = [](QStringList lines) {
            lines.removeIf([](const QString& l) { return l.startsWith("spisarh: "); });
            return lines;
        };
        QCOMPARE(listed(fingerprint(*s, false)), listed(before));
        // The register made has exactly the program's functions and triggers, none of theirs.
        QCOMPARE(programObjects(*s), fresh);
        QVERIFY2(s->read(holds).scalar().toBool(), qPrintable(holds));
        // A payment of the program's own still goes in, and nothing of theirs runs on it.
        s->exec("insert into korvel.oplata (id_abonenta, data_platega, summa_platega) values (100001, "
                "current_date, 1)");
        // Their trigger on oplata was not carried over: a new payment leaves the trip wire empty.
        QCOMPARE(s->read("select count(*) from public.tripwire").text(0, 0), "0");
    }

    // A workstation at work on the register: adopt waits for it up to the lock time-out, never
    // holding one table while waiting for another, and says who holds the register when the time
    // is out; the workstation's payment goes on meanwhile and is taken over with the rest.
    void busyRegister() {
        // A second session plays a workstation that holds an open transaction on oplata.
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::makeForeignRegister(*s, {});
        const QStringList before = fingerprint(*s, true);
        auto desk = db.connect();
        // The session's application name is what the refusal must report.
        desk->exec("set application_name = 'kassa 2'");
        // The insert inside the open transaction keeps a lock on oplata until commit.
        auto paying = std::make_unique<db::Transaction>(*desk);
        desk->exec("insert into korvel.oplata (id_abonenta, data_platega, summa_platega) values (100002, "
                   "date '2025-09-01', 70)");

        QTemporaryDir dir;
        // With a short lock time-out the run gives up, names the holding session, and changes
        // nothing.
        const auto refused =
            testsupport::korvelctl({"adopt", "--lock-timeout", "200", "--database", db.name()}, in(dir));
        QVERIFY2(refused.status == 1, qPrintable(refused.output()));
        QVERIFY2(refused.out.contains("с регистром работают другие сеансы") &&
                     refused.out.contains("kassa 2"),
                 qPrintable(refused.output().right(700)));
        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Foreign);
        QCOMPARE(asideSchemas(*s), QString());
        QCOMPARE(fingerprint(*s, true), before);

        // Waiting: the desk goes on to the subscriber's sum, which adopt would hold by then if it
        // took the tables one by one, and commits.
        QTemporaryDir second;
        // Run as a separate process with a long time-out, so the test can act while it waits. The
        // binary is expected next to the test executable.
        QProcess adopt;
        adopt.setWorkingDirectory(second.path());
        adopt.start(QCoreApplication::applicationDirPath() + "/korvelctl",
                    {"adopt", "--lock-timeout", "600000", "--database", db.name()});
        QVERIFY(adopt.waitForStarted());
        // It has backed the database up and tries the tables again and again. The state is passing
        // (each try waits, then rolls back), so once seen it is kept: QTRY evaluates again at the end.
        bool seenTrying = false;
        // A backup file in the second directory plus a korvel session idle in transaction after a
        // lock or savepoint step means adopt is in its retry loop. The latch keeps a state that
        // passes quickly once it has been seen.
        QTRY_VERIFY_WITH_TIMEOUT(
            seenTrying =
                seenTrying ||
                (!QDir(second.path()).isEmpty() &&
                 s->read("select exists (select 1 from pg_stat_activity where datname = :d and "
                         "application_name = "
                         "'korvel' and state like 'idle in transaction%' and (query like 'lock table%' "
                         "or query like 'ROLLBACK TO SAVEPOINT%' or query like 'RELEASE SAVEPOINT%'))",
                         {{"d", db.name()}})
                     .scalar()
                     .toBool()),
            120000);
        // The workstation now writes abonenti. If adopt held that table while waiting for oplata,
        // this would block; it goes through because each try gives up all its locks.
        desk->exec("update korvel.abonenti set summa = summa + 70 where id_abonenta = 100002");
        paying->commit();
        paying.reset();
        // Committing frees oplata, so adopt can finish; it is given up to five minutes.
        QVERIFY(adopt.waitForFinished(300000));
        QVERIFY2(adopt.exitCode() == 0, adopt.readAllStandardError().constData());
        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Ours);
        // The workstation's payment was carried over.
        QCOMPARE(
            s->read("select count(*) from korvel.oplata where id_abonenta = 100002 and summa_platega = 70")
                .text(0, 0),
            "1");
        // The adopted summa equals the old table's value, rounded to two places, read from the
        // single aside schema; the +70 made during the wait is included.
        QCOMPARE(s->read("select summa from korvel.abonenti where id_abonenta = 100002").text(0, 0),
                 s->read("select round(summa::numeric, 2) from " + asideSchemas(*s) +
                         ".abonenti where id_abonenta = 100002")
                     .text(0, 0));
    }

    // init-db says what the register is and how to take it over, and changes nothing.
    void initDbLeavesAForeignRegister() {
        // init-db refuses a foreign register, says how to take it over, and leaves every stored
        // value as it was.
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
        // A login role with no grants on the register.
        s->execScript(QStringLiteral("create role %1 login password 'пароль 1';").arg(nobody));
        {
            // Even without rights on its tables, this role is told at start-up that the register
            // is foreign.
            db::Session outsider(roles.as(nobody));
            outsider.open();
            QCOMPARE(RegisterOrigin::of(outsider), RegisterOrigin::Kind::Foreign);
        }
        // Adopted directly, so no backup is made.
        setup::RegisterAdoption(*s, archives()).adopt();
        testsupport::KorvelctlOptions o;
        // The operator's password reaches init-db through the environment.
        o.environment.insert("KORVEL_OPERATOR_PASSWORD", "пароль 1");
        // Creates the operator and the group and grants them the adopted register.
        const auto r = testsupport::korvelctl(
            {"init-db", "--operator", op, "--operator-group", db.name() + "_ops", "--database", db.name()},
            o);
        QVERIFY2(r.status == 0, qPrintable(r.output()));
        db::Session operatorSession(roles.as(op));
        operatorSession.open();
        QCOMPARE(RegisterOrigin::of(operatorSession), RegisterOrigin::Kind::Ours);
        // The operator reads the subscribers' view and the archive view: all 300 subscribers and
        // the archive's 30 payments.
        QCOMPARE(operatorSession.read("select count(*) from korvel.d_abonenta").text(0, 0), "300");
        QCOMPARE(operatorSession.read("select count(*) from korvel.d_oplata1_2025").text(0, 0), "30");
    }

    // The connection cut after every row is copied, just before the end: the register is as
    // before, and nothing is left of the run.
    void killedInTheMiddle() {
        // The register's state and the list of schemas are recorded before a run that is killed
        // part-way.
        testsupport::TestDatabase db;
        auto s = db.connect();
        testsupport::makeForeignRegister(*s, {});
        const QStringList before = fingerprint(*s, true);
        const QStringList schemas =
            s->read("select string_agg(nspname, ',' order by nspname) from pg_namespace")
                .scalar()
                .toString()
                .split(',');

        // Adoption runs on a connection of its own, so the first one can terminate it and then
        // inspect what is left.
        auto adopting = db.connect();
        const QVariant pid = adopting->read("select pg_backend_pid()").scalar();
        setup::RegisterAdoption adoption(*adopting, archives());
        QStringList said;
        // Every step is recorded. Once the step about table zayavka is reported, the adopting
        // backend is terminated from the other session.
        adoption.setStepListener([&](const QString& step) {
            said << step;
            if (step.startsWith("перенесена таблица zayavka"))
                s->read("select pg_terminate_backend(:p)", {{"p", pid}});
        });
        // The cut surfaces as a db::Error from adopt.
        QVERIFY_THROWS_EXCEPTION(db::Error, adoption.adopt());
        // The last step heard is the one that triggered the cut, so the run did stop there.
        QVERIFY2(said.last().startsWith("перенесена таблица zayavka"), qPrintable(said.join('\n')));

        // The register is foreign again, unchanged to the last digit, and the set of schemas is as
        // before, so no aside schema remains.
        QCOMPARE(RegisterOrigin::of(*s), RegisterOrigin::Kind::Foreign);
        QCOMPARE(fingerprint(*s, true), before);
        QCOMPARE(s->read("select string_agg(nspname, ',' order by nspname) from pg_namespace")
                     .scalar()
                     .toString()
                     .split(','),
                 schemas);
    }
};

// A test runner without a GUI, since these tests need only the core and the database.
QTEST_GUILESS_MAIN(TestRegisterAdoption)
#include "test_register_adoption.moc"
