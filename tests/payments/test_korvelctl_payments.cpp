// korvelctl pay and korvelctl archive as a person or a script runs them: output, exit status and
// what reaches the database.
#include "payments/core/payment_recorder.h"
#include "platform/money/money.h"
#include "tests/support/commit_cutter.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QTemporaryDir>
#include <QtTest>

using Run = testsupport::KorvelctlRun;
using testsupport::korvelctl;
using namespace testsupport::literals;

class TestKorvelctlPayments : public QObject {
    Q_OBJECT
private slots:
    void pay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // Compared as money values, so 160,50 and 160.50 count as the same amount.
        QTest::addColumn<QString>("paid");  // the subscriber's summa afterwards (it starts at 10)
        QTest::addColumn<QString>("error"); // part of the message on standard error

        // The initial 10 plus 150,50 gives 160,50.
        QTest::newRow("comma") << QStringList{"--amount", "150,50"} << 0 << "160,50"
                               << "";
        // Typed dates lie within a year of today.
        const QString lastMonth = QDate::currentDate().addMonths(-1).toString(Qt::ISODate);
        QTest::newRow("point, date and place")
            << QStringList{"--amount", "150.50", "--date", lastMonth, "--place", "Почта"} << 0 << "160,50"
            << "";
        // The message quotes the rejected date in day.month.year form.
        QTest::newRow("date centuries ahead")
            << QStringList{"--amount", "1", "--date", "3444-11-26"} << 1 << "10"
            << "26.11.3444";
        QTest::newRow("date two years back")
            << QStringList{"--amount", "1", "--date", QDate::currentDate().addYears(-2).toString(Qt::ISODate)}
            << 1 << "10"
            << "больше чем на год";
        // Digits grouped by threes with a space are read as one number: 1 500 is 1500, and 10 +
        // 1500 gives 1510,00.
        QTest::newRow("digit groups") << QStringList{"--amount", "1 500"} << 0 << "1510,00"
                                      << "";
        // Groups that are not three digits long are rejected rather than joined into one number.
        QTest::newRow("groups of one digit") << QStringList{"--amount", "1 2 3"} << 1 << "10"
                                             << "Неверная сумма платежа";
        QTest::newRow("group of two digits") << QStringList{"--amount", "1 50"} << 1 << "10"
                                             << "Неверная сумма платежа";
        QTest::newRow("unknown account") << QStringList{"--amount", "10", "--account", "999"} << 1 << "10"
                                         << "Лицевой счет 999 не зарегистрирован";
        QTest::newRow("amount not a number") << QStringList{"--amount", "abc"} << 1 << "10"
                                             << "Неверная сумма платежа";
        QTest::newRow("zero amount") << QStringList{"--amount", "0"} << 1 << "10"
                                     << "Неверная сумма платежа";
        // Exit 2 marks a command line that could not be read (a date not in ISO form, a missing
        // --amount), while exit 1 marks readable values that the payment rules then reject.
        QTest::newRow("bad date") << QStringList{"--amount", "1", "--date", "15.11.2016"} << 2 << "10"
                                  << "date";
        QTest::newRow("no amount") << QStringList{} << 2 << "10"
                                   << "--amount";
    }
    void pay() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, paid);
        QFETCH(QString, error);
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        auto sub = f.subscriberIn(f.place());
        sub.summa = 10_rub;
        const qint64 account = f.subscriber(sub);

        // The fixture's account is added only when the row does not give its own, so the unknown
        // account row can pass 999 instead.
        QStringList full{"pay", "--database", database.name()};
        if (!args.contains("--account"))
            full << "--account" << QString::number(account);
        const Run r = korvelctl(full + args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        // summa is read as text and parsed with Money::parse, so both the database value and the
        // expected string are compared as amounts.
        QCOMPARE(*money::Money::parse(s->exec("select summa::text from korvel.abonenti").scalar().toString()),
                 *money::Money::parse(paid));
        const db::Result rows = s->exec("select oplata_id, data_platega, prizn from korvel.oplata");
        // Any failing run must leave korvel.oplata empty; a successful one adds exactly one row.
        QCOMPARE(rows.rowCount(), status == 0 ? 1 : 0);
        if (status == 0) {
            QCOMPARE(r.out, rows.text(0, 0)); // the payment's id, and nothing else
            // Among the rows that give --date, only "point, date and place" succeeds, so last
            // month's date and Почта are that row's values.
            if (args.contains("--date")) {
                QCOMPARE(rows.value(0, 1).toDate(), QDate::currentDate().addMonths(-1));
                QCOMPARE(rows.text(0, 2), QStringLiteral("Почта"));
            } else {
                // Without --date the payment takes the database's current_date, which is why the
                // expected date is fetched from the server and not from the test's clock.
                QCOMPARE(rows.value(0, 1).toDate(), s->exec("select current_date").scalar().toDate());
            }
        }
    }

    // The same command run again with the same key, as a script retries after a failure: one
    // payment, and each run prints its id.
    void payOnce() {
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        const qint64 account = f.subscriber(f.subscriberIn(f.place()));
        const QStringList args{
            "pay",      "--database", database.name(), "--account", QString::number(account),
            "--amount", "44,44",      "--once",        "desk-7"};
        // Both runs use the same --once key desk-7.
        const Run first = korvelctl(args);
        QCOMPARE(first.status, 0);
        const Run again = korvelctl(args);
        QCOMPARE(again.status, 0);
        const QString id = s->exec("select oplata_id from korvel.oplata").scalar().toString();
        QCOMPARE(first.out, id);
        // The second run prints the same id followed by a space and a note, not a new id.
        QVERIFY2(again.out.startsWith(id + " "), qPrintable(again.out));
        QCOMPARE(
            s->exec("select count(*) || ' ' || sum(summa_platega) from korvel.oplata").scalar().toString(),
            QStringLiteral("1 44.44"));
        // The subscriber's summa shows the amount added once.
        QCOMPARE(s->exec("select summa from korvel.abonenti").scalar().toString(), QStringLiteral("44.44"));
    }

    // A file of payments, in the bank's locale and in a bare one, or piped in ("--file -"): each
    // line its own payment and result line, the bad ones named by their line, exit 1 when any
    // failed.
    void payFile_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("piped");
        // The file mixes comma and point amounts; both must parse under the Russian locale as well
        // as the bare C one.
        QTest::newRow("ru_RU.UTF-8") << "ru_RU.UTF-8" << false;
        QTest::newRow("C.UTF-8") << "C.UTF-8" << false;
        QTest::newRow("standard input, C.UTF-8") << "C.UTF-8" << true;
    }
    void payFile() {
        QFETCH(QString, lang);
        QFETCH(bool, piped);
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        auto sub = f.subscriberIn(f.place());
        sub.account = 100245;
        f.subscriber(sub);
        QTemporaryDir dir;
        QFile file(dir.filePath("pay.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QString lastMonth = QDate::currentDate().addMonths(-1).toString("dd.MM.yyyy");
        // The lines, counted from 1: 1 valid with comma; 2 valid with point, date and place; 3
        // blank; 4 amount сто; 5 unknown account 999; 6 impossible date 31.02.2016 ending in CRLF;
        // 7 valid. That gives three payments and three errors.
        file.write(QStringLiteral("100245;150,50\n100245;99.99;%1;Касса 2\n\n100245;сто\n999;10\n"
                                  "100245;1 500;31.02.2016\r\n100245;1\n")
                       .arg(lastMonth)
                       .toUtf8());
        file.close();
        testsupport::KorvelctlOptions options;
        // Both LANG and LC_ALL are set, and LC_ALL takes precedence over the other locale
        // variables.
        options.environment.insert("LANG", lang);
        options.environment.insert("LC_ALL", lang);
        if (piped) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            // When piped, the same bytes are sent on standard input and the path is replaced by
            // "-".
            options.input = file.readAll();
        }
        const Run r = korvelctl(
            {"pay", "--database", database.name(), "--file", piped ? "-" : file.fileName()}, options);
        // Exit 1 because some lines failed, even though the valid ones were still recorded.
        QCOMPARE(r.status, 1);
        const db::Result rows =
            s->exec("select oplata_id, summa_platega || ' ' || to_char(data_platega, 'DD.MM.YYYY') || ' ' || "
                    "prizn from korvel.oplata order by oplata_id");
        QCOMPARE(rows.rowCount(), 3);
        const QString today = s->exec("select to_char(current_date, 'DD.MM.YYYY')").scalar().toString();
        // A line with no date or place gets today's date and the place Офис.
        QCOMPARE(rows.text(0, 1), "150.50 " + today + " Офис");
        QCOMPARE(rows.text(1, 1), "99.99 " + lastMonth + " Касса 2");
        QCOMPARE(rows.text(2, 1), "1.00 " + today + " Офис");
        QCOMPARE(r.out.split('\n'),
                 QStringList({"1: " + rows.text(0, 0), "2: " + rows.text(1, 0), "7: " + rows.text(2, 0)}));
        const QStringList errors = r.err.split('\n');
        QCOMPARE(errors.size(), 3);
        QVERIFY2(errors[0].startsWith("4: Неверная сумма платежа"), qPrintable(r.err));
        QVERIFY2(errors[1].startsWith("5: Лицевой счет 999 не зарегистрирован"), qPrintable(r.err));
        // The date is quoted without the trailing carriage return, so the CR of the CRLF line is
        // stripped before the date is parsed.
        QVERIFY2(errors[2].startsWith("6: дата \"31.02.2016\""), qPrintable(r.err));
        // 150.50 + 99.99 + 1.00 = 251.49, so only the three recorded payments reached the summa.
        QCOMPARE(s->exec("select summa from korvel.abonenti").scalar().toString(), QStringLiteral("251.49"));
    }

    // The answer to the payment's COMMIT lost on its way to korvelctl: the payment's key (--once,
    // or the one made of its values and the day) is looked up once reconnected and the payment
    // printed; the same command again records nothing more.
    void payInDoubt_data() {
        QTest::addColumn<bool>("keyed");
        QTest::newRow("no key given") << false;
        QTest::newRow("--once") << true;
    }
    void payInDoubt() {
        QFETCH(bool, keyed);
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        auto sub = f.subscriberIn(f.place());
        sub.account = 100245;
        f.subscriber(sub);
        // The cutter is built from the test session's connection settings and writes a service
        // file; korvelctl is pointed at it through PGSERVICEFILE, the libpq variable for a
        // connection service file.
        testsupport::CommitCutter cutter(s->connectedSettings());
        QTemporaryDir dir;
        const QString service = dir.filePath("relay.conf");
        QVERIFY(cutter.writeServiceFile(service));
        testsupport::KorvelctlOptions options;
        options.environment.insert("PGSERVICEFILE", service);
        QStringList args{"pay", "--database", database.name(), "--account", "100245", "--amount", "44,44"};
        if (keyed)
            args << "--once"
                 << "k1";
        // Arms the cutter for the next COMMIT only; the verification on the next line confirms
        // that the run really lost that answer.
        cutter.cutNextCommit();
        const Run r = korvelctl(args, options);
        QVERIFY(cutter.cut());
        const QString id = s->exec("select oplata_id from korvel.oplata").scalar().toString();
        QCOMPARE(r.status, 0);
        // Although the COMMIT's answer was lost, the payment was stored, and korvelctl reports its
        // id with a note instead of failing.
        QCOMPARE(r.out, id + " (связь прервалась в момент записи; платеж записан)");
        const Run again = korvelctl(args, options);
        QCOMPARE(again.status, 0);
        // The rerun finds the stored payment by its key, prints the same id, and records nothing;
        // there is a key even when --once was not given.
        QVERIFY2(again.out.startsWith(id + " (уже записан с ключом "), qPrintable(again.out));
        QCOMPARE(
            s->exec("select count(*) || ' ' || sum(summa_platega) from korvel.oplata").scalar().toString(),
            QStringLiteral("1 44.44"));
    }

    // Every run has a key: the same command again (a script's retry) finds its payment; a key
    // given for one payment and reused for another is an error of its own, recording nothing.
    void payKeys_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<int>("status");     // of the second run
        QTest::addColumn<QString>("output"); // part of its standard output or error
        QTest::addColumn<int>("payments");
        // Without --once the run still gets a key, which starts with pay:, so an identical retry
        // is recognised.
        QTest::newRow("same command, no key")
            << QStringList{"--amount", "44,44"} << QStringList{"--amount", "44,44"} << 0
            << "(уже записан с ключом pay:" << 1;
        QTest::newRow("another amount, no key")
            << QStringList{"--amount", "44,44"} << QStringList{"--amount", "44,45"} << 0 << "" << 2;
        // 44.44 and 44,44 are the same amount, so a reused key with an equal payment is treated as
        // a retry.
        QTest::newRow("same key, same payment")
            << QStringList{"--amount", "44,44", "--once", "k"}
            << QStringList{"--amount", "44.44", "--once", "k"} << 0 << "(уже записан с ключом k)" << 1;
        // The key is taken but its payment differs in amount, or in the next row in place: exit 5,
        // and only the first payment remains.
        QTest::newRow("key reused for another amount")
            << QStringList{"--amount", "44,44", "--once", "k"} << QStringList{"--amount", "50", "--once", "k"}
            << 5 << "ключ k уже использован для другого платежа" << 1;
        QTest::newRow("key reused for another place")
            << QStringList{"--amount", "44,44", "--once", "k"}
            << QStringList{"--amount", "44,44", "--place", "Почта", "--once", "k"} << 5
            << "ключ k уже использован для другого платежа" << 1;
    }
    void payKeys() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(int, payments);
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        const qint64 account = f.subscriber(f.subscriberIn(f.place()));
        const QStringList base{"pay", "--database", database.name(), "--account", QString::number(account)};
        QCOMPARE(korvelctl(base + first).status, 0);
        const Run r = korvelctl(base + second);
        QCOMPARE(r.status, status);
        QVERIFY2((r.out + r.err).contains(output), qPrintable(r.out + r.err));
        QCOMPARE(s->exec("select count(*) from korvel.oplata").scalar().toInt(), payments);
        // Whatever the second run did, the subscriber's summa must equal the sum of the stored
        // payments; coalesce turns the sum of no rows into 0.
        QCOMPARE(
            *money::Money::parse(s->exec("select summa::text from korvel.abonenti").scalar().toString()),
            *money::Money::parse(s->exec("select coalesce(sum(summa_platega), 0)::text from korvel.oplata")
                                     .scalar()
                                     .toString()));
    }

    // A file run twice the same day records each line once; --once names the lines' keys.
    void payFileTwice() {
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        auto sub = f.subscriberIn(f.place());
        sub.account = 100245;
        f.subscriber(sub);
        QTemporaryDir dir;
        QFile file(dir.filePath("pay.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two identical lines: both are payments of their own, so keys must tell them apart by
        // line.
        file.write("100245;10\n100245;10\n");
        file.close();
        const QStringList args{"pay", "--database", database.name(), "--file", file.fileName()};
        // The first run records both lines; the rerun reports both as already recorded.
        QCOMPARE(korvelctl(args).status, 0);
        const Run again = korvelctl(args);
        QCOMPARE(again.status, 0);
        QCOMPARE(again.out.count("уже записан"), 2);
        // --once batch gives keys batch:1 and batch:2, which differ from the automatic ones, so
        // the first batch run records two more payments and the second records none.
        QCOMPARE(korvelctl(args + QStringList{"--once", "batch"}).status, 0);
        QCOMPARE(korvelctl(args + QStringList{"--once", "batch"}).status, 0);
        QCOMPARE(s->exec("select string_agg(key, ' ' order by key) from korvel.payment_keys where key like "
                         "'batch:%'")
                     .scalar()
                     .toString(),
                 QStringLiteral("batch:1 batch:2"));
        // Four payments of 10: two from the unkeyed runs and two from the batch runs.
        QCOMPARE(
            s->exec("select count(*) || ' ' || sum(summa_platega) from korvel.oplata").scalar().toString(),
            QStringLiteral("4 40.00"));
    }

    // korvelctl scan answers as the scanner window does: the payment's id, the question (exit 4,
    // nothing recorded unless --yes) or the refusal.
    void scan_data() {
        QTest::addColumn<QStringList>("args"); // {qr}: the notice's QR code, {barcode}: its barcode
        QTest::addColumn<bool>("paidBefore");  // the same notice scanned and recorded first
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("payments");
        QTest::newRow("barcode") << QStringList{"{barcode}"} << false << 0 << "" << 1;
        QTest::newRow("QR code on standard input") << QStringList{"-"} << false << 0 << "" << 1;
        QTest::newRow("repeat asks") << QStringList{"{qr}"} << true << 4 << "Извещение уже оплачено" << 1;
        QTest::newRow("repeat with --yes") << QStringList{"--yes", "{qr}"} << true << 0 << "" << 2;
        QTest::newRow("large amount asks") << QStringList{"50505050501002451000900000"} << false << 4
                                           << "Записать платеж 900000,00 руб." << 0;
        QTest::newRow("large amount with --yes")
            << QStringList{"50505050501002451000900000", "--yes"} << false << 0 << "" << 1;
        QTest::newRow("cut barcode") << QStringList{"5050505050100245100000"} << false << 1
                                     << "Ошибка считывания данных сканера штрих-кода" << 0;
        QTest::newRow("cut QR code")
            << QStringList{"ST00012|Name=OOO|PersonalAcc=|BankName=|BIC=|CorrespAcc=|"
                           "PayeeINN=5050505050|PersAcc=100245|Sum=150"}
            << false << 1 << "QR-код прочитан не полностью" << 0;
        QTest::newRow("date and place")
            << QStringList{"--date", QDate::currentDate().addDays(-1).toString(Qt::ISODate), "--place",
                           "Касса 2", "{barcode}"}
            << false << 0 << "" << 1;
        QTest::newRow("two texts") << QStringList{"{barcode}", "{barcode}"} << false << 2 << "" << 0;
    }
    void scan() {
        QFETCH(QStringList, args);
        QFETCH(bool, paidBefore);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(int, payments);
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        // A debt of 916.67 for account 100245, and a payee INN inserted into korvel.dann to match
        // the PayeeINN in the QR text.
        auto sub = f.subscriberIn(f.place(0_rub));
        sub.account = 100245;
        sub.dolg = 916.67_rub;
        f.subscriber(sub);
        s->exec("insert into korvel.dann (inn) values ('5050505050')");
        const QString qr = "ST00012|Name=OOO|PersonalAcc=|BankName=|BIC=|CorrespAcc=|PayeeINN=5050505050|"
                           "PersAcc=100245|Sum=91667|PayerAddress=Г";
        const QString barcode = "50505050501002451000000917";
        QStringList full{"scan", "--database", database.name()};
        // {qr} and {barcode} in a row's arguments are replaced by the texts above; anything else
        // is passed as written.
        for (const QString& a : args)
            full << (a == "{qr}" ? qr : a == "{barcode}" ? barcode : a);
        testsupport::KorvelctlOptions options;
        // Standard input always carries the QR text and a newline; only the row that passes "-"
        // reads it.
        options.input = qr.toUtf8() + "\n";
        // For the repeat rows the notice is first paid by scanning its barcode; the QR scan that
        // follows is then the repeat that the rows test.
        if (paidBefore)
            QCOMPARE(korvelctl({"scan", "--database", database.name(), barcode}).status, 0);
        const Run r = korvelctl(full, options);
        QCOMPARE(r.status, status);
        QVERIFY2((r.out + r.err).contains(output), qPrintable(r.out + r.err));
        QCOMPARE(s->exec("select count(*) from korvel.oplata").scalar().toInt(), payments);
        // On success the output is only the id of the newest payment.
        if (status == 0)
            QCOMPARE(r.out, s->exec("select max(oplata_id) from korvel.oplata").scalar().toString());
        if (args.contains("--place"))
            QCOMPARE(s->exec("select prizn || ' ' || data_platega from korvel.oplata").scalar().toString(),
                     "Касса 2 " + QDate::currentDate().addDays(-1).toString(Qt::ISODate));
        // The notice paid in full, to the kopeck, whichever code was scanned.
        if (status == 0 && payments == 1)
            QCOMPARE(s->exec("select summa_platega::text from korvel.oplata").scalar().toString(),
                     args.contains("50505050501002451000900000") ? QStringLiteral("900000.00")
                                                                 : QStringLiteral("916.67"));
    }

    void archive() {
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        const qint64 account = f.subscriber(f.subscriberIn(f.place()));
        f.payment(account, QDate(2016, 11, 1), 350_rub);
        // Builds the archive's suffix from the server's current month and year as plain integers
        // joined by an underscore, in the form 11_2016, which korvel.oplata takes as a table-name
        // suffix.
        const QString name = s->exec("select extract(month from current_date)::int || '_' || "
                                     "extract(year from current_date)::int")
                                 .scalar()
                                 .toString();
        Run r = korvelctl({"archive", "--database", database.name()});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("Архивирование завершено успешно"), qPrintable(r.out));
        // The 2016-11-01 payment moved from the register into the month's archive table.
        QCOMPARE(s->exec("select count(*) from korvel.oplata" + name).scalar().toInt(), 1);
        QCOMPARE(s->exec("select count(*) from korvel.oplata").scalar().toInt(), 0);

        // A second archive in the same month fails because the table already exists.
        r = korvelctl({"archive", "--database", database.name()});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("Ошибка создания таблицы архива"), qPrintable(r.err));
        // The failed run leaves korvel.spisarh with the single entry from the first run.
        QCOMPARE(s->exec("select count(*) from korvel.spisarh").scalar().toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestKorvelctlPayments)
#include "test_korvelctl_payments.moc"
