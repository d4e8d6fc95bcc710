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
        QTest::addColumn<QString>("paid");  // the subscriber's summa afterwards (it starts at 10)
        QTest::addColumn<QString>("error"); // part of the message on standard error

        QTest::newRow("comma") << QStringList{"--amount", "150,50"} << 0 << "160,50"
                               << "";
        // Typed dates lie within a year of today.
        const QString lastMonth = QDate::currentDate().addMonths(-1).toString(Qt::ISODate);
        QTest::newRow("point, date and place")
            << QStringList{"--amount", "150.50", "--date", lastMonth, "--place", "Почта"} << 0 << "160,50"
            << "";
        QTest::newRow("date centuries ahead")
            << QStringList{"--amount", "1", "--date", "3444-11-26"} << 1 << "10"
            << "26.11.3444";
        QTest::newRow("date two years back")
            << QStringList{"--amount", "1", "--date", QDate::currentDate().addYears(-2).toString(Qt::ISODate)}
            << 1 << "10"
            << "больше чем на год";
        QTest::newRow("digit groups") << QStringList{"--amount", "1 500"} << 0 << "1510,00"
                                      << "";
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

        QStringList full{"pay", "--database", database.name()};
        if (!args.contains("--account"))
            full << "--account" << QString::number(account);
        const Run r = korvelctl(full + args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QCOMPARE(*money::Money::parse(s->exec("select summa::text from korvel.abonenti").scalar().toString()),
                 *money::Money::parse(paid));
        const db::Result rows = s->exec("select oplata_id, data_platega, prizn from korvel.oplata");
        QCOMPARE(rows.rowCount(), status == 0 ? 1 : 0);
        if (status == 0) {
            QCOMPARE(r.out, rows.text(0, 0)); // the payment's id, and nothing else
            if (args.contains("--date")) {
                QCOMPARE(rows.value(0, 1).toDate(), QDate::currentDate().addMonths(-1));
                QCOMPARE(rows.text(0, 2), QStringLiteral("Почта"));
            } else {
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
        const Run first = korvelctl(args);
        QCOMPARE(first.status, 0);
        const Run again = korvelctl(args);
        QCOMPARE(again.status, 0);
        const QString id = s->exec("select oplata_id from korvel.oplata").scalar().toString();
        QCOMPARE(first.out, id);
        QVERIFY2(again.out.startsWith(id + " "), qPrintable(again.out));
        QCOMPARE(
            s->exec("select count(*) || ' ' || sum(summa_platega) from korvel.oplata").scalar().toString(),
            QStringLiteral("1 44.44"));
        QCOMPARE(s->exec("select summa from korvel.abonenti").scalar().toString(), QStringLiteral("44.44"));
    }

    // A file of payments, in the bank's locale and in a bare one, or piped in ("--file -"): each
    // line its own payment and result line, the bad ones named by their line, exit 1 when any
    // failed.
    void payFile_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("piped");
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
        file.write(QStringLiteral("100245;150,50\n100245;99.99;%1;Касса 2\n\n100245;сто\n999;10\n"
                                  "100245;1 500;31.02.2016\r\n100245;1\n")
                       .arg(lastMonth)
                       .toUtf8());
        file.close();
        testsupport::KorvelctlOptions options;
        options.environment.insert("LANG", lang);
        options.environment.insert("LC_ALL", lang);
        if (piped) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            options.input = file.readAll();
        }
        const Run r = korvelctl(
            {"pay", "--database", database.name(), "--file", piped ? "-" : file.fileName()}, options);
        QCOMPARE(r.status, 1);
        const db::Result rows =
            s->exec("select oplata_id, summa_platega || ' ' || to_char(data_platega, 'DD.MM.YYYY') || ' ' || "
                    "prizn from korvel.oplata order by oplata_id");
        QCOMPARE(rows.rowCount(), 3);
        const QString today = s->exec("select to_char(current_date, 'DD.MM.YYYY')").scalar().toString();
        QCOMPARE(rows.text(0, 1), "150.50 " + today + " Офис");
        QCOMPARE(rows.text(1, 1), "99.99 " + lastMonth + " Касса 2");
        QCOMPARE(rows.text(2, 1), "1.00 " + today + " Офис");
        QCOMPARE(r.out.split('\n'),
                 QStringList({"1: " + rows.text(0, 0), "2: " + rows.text(1, 0), "7: " + rows.text(2, 0)}));
        const QStringList errors = r.err.split('\n');
        QCOMPARE(errors.size(), 3);
        QVERIFY2(errors[0].startsWith("4: Неверная сумма платежа"), qPrintable(r.err));
        QVERIFY2(errors[1].startsWith("5: Лицевой счет 999 не зарегистрирован"), qPrintable(r.err));
        QVERIFY2(errors[2].startsWith("6: дата \"31.02.2016\""), qPrintable(r.err));
        QCOMPARE(s->exec("select summa from korvel.abonenti").scalar().toString(), QStringLiteral("251.49"));
    }

    // The answer to the payment's COMMIT lost on its way to korvelctl: without a key the command
    // exits 3 and shows the register's payments of the day; with one it looks the key up once
    // reconnected and prints the payment, and a retry records nothing more.
    void payInDoubt_data() {
        QTest::addColumn<bool>("keyed");
        QTest::newRow("no key") << false;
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
        cutter.cutNextCommit();
        const Run r = korvelctl(args, options);
        QVERIFY(cutter.cut());
        const QString id = s->exec("select oplata_id from korvel.oplata").scalar().toString();
        if (keyed) {
            QCOMPARE(r.status, 0);
            QCOMPARE(r.out, id);
            const Run again = korvelctl(args, options);
            QCOMPARE(again.status, 0);
            QVERIFY2(again.out.startsWith(id + " "), qPrintable(again.out));
        } else {
            QCOMPARE(r.status, 3);
            QVERIFY2(r.err.startsWith(payments::PaymentRecorder::inDoubtText(100245, 44.44_rub)),
                     qPrintable(r.err));
            QVERIFY2(r.err.contains("№" + id + " 44,44 руб."), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
        }
        QCOMPARE(
            s->exec("select count(*) || ' ' || sum(summa_platega) from korvel.oplata").scalar().toString(),
            QStringLiteral("1 44.44"));
    }

    void archive() {
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        const qint64 account = f.subscriber(f.subscriberIn(f.place()));
        f.payment(account, QDate(2016, 11, 1), 350_rub);
        const QString name = s->exec("select extract(month from current_date)::int || '_' || "
                                     "extract(year from current_date)::int")
                                 .scalar()
                                 .toString();
        Run r = korvelctl({"archive", "--database", database.name()});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("Архивирование завершено успешно"), qPrintable(r.out));
        QCOMPARE(s->exec("select count(*) from korvel.oplata" + name).scalar().toInt(), 1);
        QCOMPARE(s->exec("select count(*) from korvel.oplata").scalar().toInt(), 0);

        r = korvelctl({"archive", "--database", database.name()});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("Ошибка создания таблицы архива"), qPrintable(r.err));
        QCOMPARE(s->exec("select count(*) from korvel.spisarh").scalar().toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestKorvelctlPayments)
#include "test_korvelctl_payments.moc"
