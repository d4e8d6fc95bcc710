// Recording, deleting and archiving payments on a real database: what is written, what is refused,
// and that a failure part-way leaves nothing behind.
#include "payments/core/payment_archiver.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/error.h"
#include "platform/money/money.h"
#include "tests/support/test_database.h"

#include <QtTest>

using money::Money;
using payments::PaymentArchiver;
using payments::PaymentError;
using payments::PaymentRecorder;
using namespace testsupport::literals;

namespace {

// Turns test texts such as "150,50" into Money; every text handed to it here is expected to parse.
Money rub(const QString& text) {
    return *Money::parse(text);
}

// The paid sum as the server stores it, in exact kopecks.
Money paidSum(db::Session& s, qint64 account) {
    // Casting to text keeps the sum exact instead of passing it through a floating-point value.
    return rub(s.exec(QStringLiteral("select summa::text from korvel.abonenti where id_abonenta=:a"),
                      {{QStringLiteral("a"), account}})
                   .scalar()
                   .toString());
}

// The table name is pasted into the statement, so it is only ever given constant table names from
// this file.
qint64 count(db::Session& s, const QString& table) {
    return s.exec(QStringLiteral("select count(*) from ") + table).scalar().toLongLong();
}

} // namespace

class TestPaymentCore : public QObject {
    Q_OBJECT
private slots:
    // The outcome "database" stands for any `db::Error`, "amount" and "account" for a
    // `PaymentError` of the matching kind.
    void record_data() {
        QTest::addColumn<bool>("knownAccount");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("startSumma");
        // "ok", "amount", "account" or "database"
        QTest::addColumn<QString>("outcome");

        QTest::newRow("350 at the office") << true << "350"
                                           << "Офис"
                                           << "0"
                                           << "ok";
        QTest::newRow("kopecks") << true << "150,50"
                                 << "Офис"
                                 << "20,25"
                                 << "ok";
        QTest::newRow("one kopeck") << true << "0,01"
                                    << "Банк"
                                    << "0"
                                    << "ok";
        QTest::newRow("place typed by hand") << true << "100"
                                             << "Касса на Ленина 5"
                                             << "0"
                                             << "ok";
        QTest::newRow("no place") << true << "100"
                                  << ""
                                  << "0"
                                  << "ok";
        QTest::newRow("zero amount") << true << "0"
                                     << "Офис"
                                     << "10"
                                     << "amount";
        QTest::newRow("negative amount") << true << "-5"
                                         << "Офис"
                                         << "10"
                                         << "amount";
        QTest::newRow("unknown account") << false << "350"
                                         << "Офис"
                                         << "10"
                                         << "account";
        // A place of 101 characters is expected to be refused by the database itself, not by the
        // recorder's own checks.
        QTest::newRow("place too long for the register")
            << true << "350" << QString(101, QLatin1Char('x')) << "10"
            << "database";
        // 9999999999,99 added to a paid sum of 100 is expected to fail in the database when the
        // paid sum is raised.
        QTest::newRow("paid sum would overflow") << true << "9999999999,99"
                                                 << "Офис"
                                                 << "100"
                                                 << "database";
    }
    void record() {
        QFETCH(bool, knownAccount);
        QFETCH(QString, amount);
        QFETCH(QString, place);
        QFETCH(QString, startSumma);
        QFETCH(QString, outcome);

        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        auto sub = f.subscriberIn(f.place());
        sub.summa = rub(startSumma);
        const qint64 account = f.subscriber(sub);
        // A second subscriber in apartment 2 with nothing paid; its sum is checked to stay zero in
        // every case, so a payment never lands on a neighbour.
        const qint64 other = [&] {
            auto o = sub;
            o.apartment = 2;
            o.summa = 0_rub;
            return f.subscriber(o);
        }();
        // 999999999 is never created by the fixture; the expected refusal message names this
        // number.
        const qint64 target = knownAccount ? account : 999999999;
        const QDate date(2016, 11, 15);

        PaymentRecorder recorder(*s);
        QString got = QStringLiteral("ok");
        qint64 id = 0;
        try {
            id = recorder.recordPayment(target, date, rub(amount), place);
        } catch (const PaymentError& e) {
            // Every `PaymentError` other than `InvalidAmount` counts as "account", and its message
            // must be the one for the unregistered account.
            got = e.kind() == PaymentError::Kind::InvalidAmount ? QStringLiteral("amount")
                                                                : QStringLiteral("account");
            QCOMPARE(e.message(), e.kind() == PaymentError::Kind::InvalidAmount
                                      ? QStringLiteral("Неверная сумма платежа")
                                      : QStringLiteral("Лицевой счет 999999999 не зарегистрирован"));
        } catch (const db::Error&) {
            got = QStringLiteral("database");
        }
        QCOMPARE(got, outcome);
        QCOMPARE(paidSum(*s, other), Money());
        // After any refusal there must be no register row and the paid sum must still be the
        // starting one.
        if (outcome != QLatin1String("ok")) {
            QCOMPARE(count(*s, QStringLiteral("korvel.oplata")), 0);
            QCOMPARE(paidSum(*s, account), rub(startSumma));
            return;
        }
        QCOMPARE(paidSum(*s, account), rub(startSumma) + rub(amount));
        const db::Result row =
            s->exec(QStringLiteral("select id_abonenta, data_platega, summa_platega::text, prizn "
                                   "from korvel.oplata"));
        QCOMPARE(row.rowCount(), 1);
        // With one row in the register, the id returned by `recordPayment` must be that row's id.
        QCOMPARE(s->exec(QStringLiteral("select max(oplata_id) from korvel.oplata")).scalar().toLongLong(),
                 id);
        QCOMPARE(row.value(0, 0).toLongLong(), account);
        QCOMPARE(row.value(0, 1).toDate(), date);
        QCOMPARE(rub(row.text(0, 2)), rub(amount));
        // An empty place must be stored as NULL and any typed place as it is.
        QCOMPARE(row.isNull(0, 3), place.isEmpty());
        QCOMPARE(row.text(0, 3), place);
        // The payment's journal row, dated as the payment, in its unit of work.
        QCOMPARE(s->exec(QStringLiteral(
                             "select concat_ws('|', kind, event_date, amount) from korvel.account_journal "
                             "where id_abonenta = :a and kind <> 'opening'"),
                         {{QStringLiteral("a"), account}})
                     .scalar()
                     .toString(),
                 QStringLiteral("payment|2016-11-15|") + rub(amount).toFileString());
        // An empty result means the journal agrees with the stored paid sums.
        const QString differences = testsupport::journalDifferences(*s);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    // A failure between the two writes (the register refuses the row after the paid sum was
    // raised) leaves neither; the same for a deletion whose write-off is refused.
    void failureBetweenWritesLeavesNothing() {
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        auto sub = f.subscriberIn(f.place());
        sub.summa = 100_rub;
        const qint64 account = f.subscriber(sub);
        PaymentRecorder recorder(*s);
        // Recorded before the triggers exist, so there is a payment to delete later; the paid sum
        // is now 100 + 350 = 450.
        const qint64 kept =
            recorder.recordPayment(account, QDate(2016, 11, 1), rub("350"), QStringLiteral("Офис"));

        // The first trigger refuses every insert into the register; the second fires only when a
        // paid sum goes down, so a payment's raise passes it while a write-off is refused.
        s->execScript(
            QStringLiteral("create function korvel.refuse() returns trigger language plpgsql as $$ begin "
                           "raise exception 'refused'; end $$;"
                           "create trigger refuse_payment before insert on korvel.oplata for each row "
                           "execute function korvel.refuse();"
                           "create trigger refuse_summa before update on korvel.abonenti for each row "
                           "when (new.summa < old.summa) execute function korvel.refuse();"));

        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 recorder.recordPayment(account, QDate(2016, 11, 2), rub("10"), QString()));
        // Still 450, not 460: the raise made before the refused insert is undone too.
        QCOMPARE(paidSum(*s, account), rub("450"));
        QCOMPARE(count(*s, QStringLiteral("korvel.oplata")), 1);

        // With write-off the paid sum would drop below 450, which the second trigger refuses, so
        // the payment must stay in the register.
        QVERIFY_THROWS_EXCEPTION(db::Error, recorder.deletePayment(kept, true));
        QCOMPARE(paidSum(*s, account), rub("450"));
        QCOMPARE(count(*s, QStringLiteral("korvel.oplata")), 1);
        // No transaction may be left open on the session after either failure.
        QVERIFY(!s->inTransaction());
        const QString differences = testsupport::journalDifferences(*s);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    void deletePayment_data() {
        QTest::addColumn<bool>("writeOff");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("summaAfter");

        // The subscriber starts with summa 500,75 and one payment of 350,25.
        QTest::newRow("with write-off") << true << true << "150,50";
        QTest::newRow("without write-off") << false << true << "500,75";
        QTest::newRow("payment not in the register") << true << false << "500,75";
    }
    void deletePayment() {
        QFETCH(bool, writeOff);
        QFETCH(bool, exists);
        QFETCH(QString, summaAfter);

        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        auto sub = f.subscriberIn(f.place());
        sub.summa = 500.75_rub;
        const qint64 account = f.subscriber(sub);
        // The payment is made by the fixture, not by the recorder, so the paid sum stays 500,75
        // until the deletion.
        const int id = f.payment(account, QDate(2016, 11, 1), 350.25_rub);

        PaymentRecorder recorder(*s);
        QCOMPARE(recorder.payerOf(id), std::optional<qint64>(account));
        if (!exists) {
            // `payerOf` gives no payer for an id that is not in the register, and the deletion
            // must then fail with `NotFound`.
            QVERIFY(!recorder.payerOf(id + 1));
            try {
                recorder.deletePayment(id + 1, writeOff);
                QFAIL("a missing payment was deleted");
            } catch (const PaymentError& e) {
                QCOMPARE(e.kind(), PaymentError::Kind::NotFound);
            }
            QCOMPARE(count(*s, QStringLiteral("korvel.oplata")), 1);
        } else {
            // The deletion reports the payer, the amount and whether the paid sum was written
            // down.
            const auto d = recorder.deletePayment(id, writeOff);
            QCOMPARE(d.account, account);
            QCOMPARE(d.amount, rub("350,25"));
            QCOMPARE(d.writtenOff, writeOff);
            QCOMPARE(count(*s, QStringLiteral("korvel.oplata")), 0);
        }
        QCOMPARE(paidSum(*s, account), rub(summaAfter));
        // The fixture's payment raised no paid sum: the journal's opening already holds it.
        const QString differences = testsupport::journalDifferences(*s);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    void archiveName_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("name");
        // The name is the month without a leading zero, an underscore and the four-digit year.
        QTest::newRow("November") << QDate(2016, 11, 15) << "11_2016";
        QTest::newRow("March, no leading zero") << QDate(2017, 3, 2) << "3_2017";
        QTest::newRow("first day") << QDate(2017, 1, 1) << "1_2017";
        QTest::newRow("last day of December") << QDate(2016, 12, 31) << "12_2016";
    }
    void archiveName() {
        QFETCH(QDate, day);
        QFETCH(QString, name);
        QCOMPARE(PaymentArchiver::archiveName(day), name);
        QVERIFY(PaymentArchiver::isArchiveName(name));
    }

    // Each text breaks the form in one way: empty, a two-digit year, month 0 or 13, trailing SQL,
    // a hyphen, or a leading blank.
    void archiveNameRefusesOtherTexts() {
        for (const char* text :
             {"", "11_16", "0_2016", "13_2016", "11_2016; drop table x", "11-2016", " 11_2016"})
            QVERIFY2(!PaymentArchiver::isArchiveName(QString::fromLatin1(text)), text);
    }

    // The register moves into a browsable archive, debts stay, and a second archiving of the month
    // is refused without changing anything.
    void archive() {
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        const auto place = f.place();
        auto sub = f.subscriberIn(place);
        // The apartment letter is set so the archive view's `nlk` can be checked as "1А".
        sub.apartmentLetter = QStringLiteral("А");
        const qint64 a = f.subscriber(sub);
        PaymentRecorder recorder(*s);
        const qint64 p1 = recorder.recordPayment(a, QDate(2016, 11, 1), rub("350"), QStringLiteral("Офис"));
        const qint64 p2 =
            recorder.recordPayment(a, QDate(2016, 11, 3), rub("150,50"), QStringLiteral("Банк"));
        // The debts as one text before archiving; the same query afterwards must give the same
        // text.
        const QString debts =
            QStringLiteral("select string_agg(id_abonenta || ':' || xxx, ',') from korvel.d_dolg1");
        const QString debtBefore = s->exec(debts).scalar().toString();

        PaymentArchiver archiver(*s);
        // `archive` returns the name of the archive it made, "11_2016" for any day of November
        // 2016.
        QCOMPARE(archiver.archive(QDate(2016, 11, 15)), QStringLiteral("11_2016"));
        QCOMPARE(archiver.movedPayments(), 2);
        QCOMPARE(count(*s, QStringLiteral("korvel.oplata")), 0);
        QCOMPARE(s->exec(debts).scalar().toString(), debtBefore);
        QCOMPARE(
            s->exec(QStringLiteral("select string_agg(imy, ',') from korvel.spisarh")).scalar().toString(),
            QStringLiteral("11_2016"));
        // The archive's view must belong to the `postgres` role.
        QCOMPARE(
            s->exec(QStringLiteral(
                        "select pg_get_userbyid(relowner) from pg_class where relname = 'd_oplata11_2016'"))
                .scalar()
                .toString(),
            QStringLiteral("postgres"));
        // The archive's view offers every column the journal reads from the register's view.
        const db::Result current = s->exec(QStringLiteral("select * from korvel.d_oplata where false"));
        const db::Result archived =
            s->exec(QStringLiteral("select * from korvel.d_oplata11_2016 order by oplata_id"));
        // Each column of the register's view must exist by name in the archive's view, whatever
        // its position there.
        for (int c = 0; c < current.columnCount(); ++c)
            QVERIFY2(archived.columnIndex(current.columnName(c)) >= 0, qPrintable(current.columnName(c)));
        QCOMPARE(archived.rowCount(), 2);
        // Ordered by `oplata_id`, the archive keeps both payments with the ids `recordPayment`
        // returned, in the order they were recorded.
        QCOMPARE(archived.value(0, QStringLiteral("oplata_id")).toLongLong(), p1);
        QCOMPARE(archived.value(1, QStringLiteral("oplata_id")).toLongLong(), p2);
        QCOMPARE(archived.value(1, QStringLiteral("prizn")).toString(), QStringLiteral("Банк"));
        QCOMPARE(archived.value(1, QStringLiteral("nlk")).toString(), QStringLiteral("1А"));
        QCOMPARE(archived.value(1, QStringLiteral("id_street")).toInt(), place.street);

        // New payments fill the register again; the month's second archiving changes nothing.
        recorder.recordPayment(a, QDate(2016, 11, 20), rub("10"), QStringLiteral("Офис"));
        try {
            // 30 November gives the same name, 11_2016, as the archive already made, so this call
            // must fail with `ArchiveExists`.
            archiver.archive(QDate(2016, 11, 30));
            QFAIL("a second archive of the month was made");
        } catch (const PaymentError& e) {
            QCOMPARE(e.kind(), PaymentError::Kind::ArchiveExists);
            QCOMPARE(e.message(), QStringLiteral("Ошибка создания таблицы архива"));
        }
        // The new payment stays in the register, the archive still holds 2 rows, and the listing
        // still has a single entry.
        QCOMPARE(count(*s, QStringLiteral("korvel.oplata")), 1);
        QCOMPARE(count(*s, QStringLiteral("korvel.oplata11_2016")), 2);
        QCOMPARE(count(*s, QStringLiteral("korvel.spisarh")), 1);
        QVERIFY(!s->inTransaction());
    }

    // A failure after the archive table was made (here: listing the archive) undoes the whole unit.
    void archiveFailureChangesNothing() {
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        const qint64 a = f.subscriber(f.subscriberIn(f.place()));
        PaymentRecorder(*s).recordPayment(a, QDate(2017, 3, 1), rub("350"), QStringLiteral("Офис"));
        // The trigger refuses the archive's entry in the listing, a step taken after the archive
        // table is made.
        s->execScript(QStringLiteral("create function korvel.refuse() returns trigger language plpgsql as $$ "
                                     "begin raise exception 'refused'; end $$;"
                                     "create trigger refuse_listing before insert on korvel.spisarh for each "
                                     "row execute function korvel.refuse();"));
        try {
            PaymentArchiver(*s).archive(QDate(2017, 3, 2));
            QFAIL("archiving succeeded");
        } catch (const PaymentError& e) {
            // The failure is reported as `ArchiveFailed`, and its detail carries the trigger's own
            // message.
            QCOMPARE(e.kind(), PaymentError::Kind::ArchiveFailed);
            QCOMPARE(e.message(), QStringLiteral("Ошибка копирования информации в архивную таблицу"));
            QVERIFY(e.detail().contains(QStringLiteral("refused")));
        }
        QCOMPARE(count(*s, QStringLiteral("korvel.oplata")), 1);
        // `to_regclass` returns null for a name that does not exist, so the March 2017 archive
        // table was undone with the rest of the unit.
        QVERIFY(
            s->exec(QStringLiteral("select to_regclass('korvel.oplata3_2017') is null")).scalar().toBool());
    }
};

QTEST_GUILESS_MAIN(TestPaymentCore)
#include "test_payment_core.moc"
