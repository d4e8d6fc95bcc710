// The synthetic and the demo register: consistent accounts, usable keys afterwards, refusals.
#include "platform/db/copy_rows.h"
#include "platform/db/session.h"
#include "tests/support/test_database.h"
#include "tools/sample_register/demo_register.h"
#include "tools/sample_register/synthetic_register.h"

#include <QtTest>

using namespace testsupport::literals;

class TestRegisters : public QObject {
    Q_OBJECT

    static qint64 number(db::Session& s, const char* sql) {
        // Runs the query and reads its single scalar value as a 64-bit integer, so every check
        // below can compare counts, minimums and keys directly.
        return s.exec(QString::fromUtf8(sql)).scalar().toLongLong();
    }

    // summa of every subscriber is the sum of the subscriber's payments.
    static qint64 subscribersWithUnbalancedSumma(db::Session& s) {
        // The left join with coalesce treats a subscriber with no payments as having paid 0. Such
        // a subscriber balances only if its summa is 0, and any other value is counted as
        // unbalanced.
        return number(
            s,
            "select count(*) from korvel.abonenti a left join (select id_abonenta, sum(summa_platega) as paid"
            " from korvel.oplata group by id_abonenta) p using (id_abonenta)"
            " where a.summa <> coalesce(p.paid, 0)");
    }

private slots:
    void generatedRegister() {
        testsupport::TestDatabase tdb;
        auto s = tdb.connect();
        sample::SyntheticRegister g(*s);
        sample::SyntheticRegister::Options o;
        o.subscribers = 700;
        const auto sum = g.fill(o);
        QCOMPARE(sum.subscribers, 700);
        // Each of the 700 generated subscribers must have a d_abonenta1 row with both mesrab and
        // znachenie filled.
        QCOMPARE(
            number(
                *s,
                "select count(*) from korvel.d_abonenta1 where mesrab is not null and znachenie is not null"),
            qint64(700));
        QCOMPARE(number(*s, "select count(*) from korvel.oplata"), qint64(sum.payments));
        QCOMPARE(subscribersWithUnbalancedSumma(*s), qint64(0));
        // Keys start at 100000, so 700 subscribers occupy 100000..100699 if they are consecutive.
        QCOMPARE(number(*s, "select min(id_abonenta) from korvel.abonenti"), qint64(100000));

        // The key sequences continue after the generated rows.
        testsupport::Fixture fx(*s);
        const auto place = fx.place();
        testsupport::Fixture::Subscriber sub = testsupport::Fixture::subscriberIn(place);
        // A new subscriber receives 100700 only if the key sequence was moved past the generated
        // rows. Otherwise it would hand out a key that is already taken.
        QCOMPARE(fx.subscriber(sub), qint64(100700));
        // The payment key sequence is checked the same way: the insert fails if it collides with a
        // generated payment.
        fx.payment(100700, QDate::currentDate(), 5_rub);

        QVERIFY(g.registerExists());
        // A second fill on a database that already holds a register is refused.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, g.fill(o));
        o.subscribers = 0;
        // The register still exists here, yet zero subscribers raises invalid_argument rather than
        // runtime_error, so the options are validated before the existence check.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, g.fill(o));
    }

    // A register closed month by month: each past month's payments in its archive with its totals,
    // this month's in the register, summa still every payment, the subscribers those of a register
    // without archives, and new payments keyed after the archived ones.
    void archivedMonths() {
        // plain receives the same options without archives and serves as the reference for the
        // subscribers compared at the end.
        testsupport::TestDatabase tdb, plain;
        auto s = tdb.connect();
        auto p = plain.connect();
        sample::SyntheticRegister::Options o;
        o.subscribers = 600;
        o.today = QDate(2026, 3, 15);
        // Filled before months is set, so both databases share the subscriber count and the date.
        sample::SyntheticRegister(*p).fill(o);
        o.months = 3;
        // With today 2026-03-15 and three months, the archives are 12_2025, 1_2026 and 2_2026, as
        // the listing below confirms.
        const auto sum = sample::SyntheticRegister(*s).fill(o);
        QCOMPARE(sum.archives, 3);

        const db::Result listed = s->exec("select imy from korvel.spisarh order by id");
        QCOMPARE(listed.rowCount(), 3);
        QCOMPARE(listed.text(0, 0), QStringLiteral("12_2025"));
        QCOMPARE(listed.text(2, 0), QStringLiteral("2_2026"));
        // Combines the register and the three archives into one set, tagging each row with its
        // archive name and using '' for the live register.
        const char* everyPayment =
            "(select id_abonenta, data_platega, summa_platega, prizn, oplata_id, '' as archive from "
            "korvel.oplata "
            "union all select id_abonenta, data_platega, summa_platega, prizn, oplata_id, '12_2025' from "
            "korvel.oplata12_2025 union all select id_abonenta, data_platega, summa_platega, prizn, "
            "oplata_id, "
            "'1_2026' from korvel.oplata1_2026 union all select id_abonenta, data_platega, summa_platega, "
            "prizn, "
            "oplata_id, '2_2026' from korvel.oplata2_2026) p";
        // Substitutes the combined payment set for every %1 in the query and returns the scalar
        // count.
        auto count = [&](QString sql) {
            return s->exec(sql.replace(QStringLiteral("%1"), QLatin1String(everyPayment)))
                .scalar()
                .toLongLong();
        };
        QCOMPARE(count("select count(*) from %1"), qint64(sum.payments));
        QCOMPARE(count("select count(*) from %1 where archive <> ''"), sum.archivedPayments);
        // Every archive but the oldest holds only its month; the register only this one.
        QCOMPARE(count("select count(*) from %1 where case archive when '' then data_platega < '2026-03-01' "
                       "when '12_2025' then data_platega >= '2026-01-01' "
                       "else to_char(data_platega, 'FMMM_YYYY') <> archive end"),
                 qint64(0));
        // Ensures a closed month actually carries a substantial share of the payments rather than
        // a token few.
        QVERIFY(count("select count(*) from %1 where archive = '1_2026'") > 300);
        // The balance check from subscribersWithUnbalancedSumma, taken over the register and the
        // archives together.
        QCOMPARE(
            count("select count(*) from korvel.abonenti a left join (select id_abonenta, sum(summa_platega) "
                  "as paid from %1 group by 1) p using (id_abonenta) where a.summa <> coalesce(p.paid, 0)"),
            qint64(0));
        // The overview's totals are the archives' payments by month, place and city.
        const QString byPlace =
            QStringLiteral("select archive, date_trunc('month', data_platega)::date, prizn, st.id_gorod, "
                           "sum(summa_platega), "
                           "count(*) from %1 join korvel.abonenti ab using (id_abonenta) join korvel.podezd "
                           "pd using (id_podezd) "
                           "join korvel.street st using (id_street) where archive <> '' group by 1, 2, 3, 4");
        const QString totals = QStringLiteral(
            "select archive, month, place, id_gorod, total, payments from korvel.archived_payment_totals");
        // Two excepts form the symmetric difference, and zero rows means both sides hold the same
        // set of grouped rows. Because except drops duplicates, this compares sets, not multisets.
        QCOMPARE(count(QStringLiteral("select count(*) from ((") + byPlace + QStringLiteral(" except ") +
                       totals + QStringLiteral(") union all (") + totals + QStringLiteral(" except ") +
                       byPlace + QStringLiteral(")) d")),
                 qint64(0));

        // Hashes every listed subscriber column, ordered by key, into one value. Equal hashes in
        // both databases mean archiving left these subscriber fields unchanged.
        const char* people =
            "select md5(string_agg(concat_ws('|', id_abonenta, id_podezd, fio, data_zakld, dolg, "
            "summa2, id_tarifa, otkl), ',' order by id_abonenta)) from korvel.abonenti";
        QCOMPARE(s->exec(QString::fromLatin1(people)).scalar().toString(),
                 p->exec(QString::fromLatin1(people)).scalar().toString());

        testsupport::Fixture fx(*s);
        // Exactly one payment across the register and all archives may have a key at or above the
        // new one, so archived keys must stay below it.
        const qint64 next = fx.payment(100000, QDate(2026, 3, 15), 5_rub);
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where oplata_id >= ") + QString::number(next)),
                 qint64(1));

        o.months = sample::SyntheticRegister::kMaxMonths + 1;
        // Here too invalid_argument comes before the register-exists refusal, since p is already
        // filled.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, sample::SyntheticRegister(*p).fill(o));
    }

    void demoRegister() {
        testsupport::TestDatabase tdb;
        auto s = tdb.connect();
        // fill returns the number of subscribers it created, which the final count re-checks.
        QCOMPARE(sample::DemoRegister(*s).fill(), 40);
        QCOMPARE(number(*s, "select count(*) from korvel.gorod"), qint64(2));
        QCOMPARE(number(*s, "select count(*) from korvel.abonenti where otkl"), qint64(1));
        QCOMPARE(number(*s, "select count(*) from korvel.dann where inn ~ '^[0-9]{10}$'"), qint64(1));
        QCOMPARE(number(*s, "select count(*) from korvel.baner"), qint64(1));
        QCOMPARE(
            number(*s, "select count(*) from korvel.d_zayavka where fio_sot is not null and fio is not null"),
            qint64(1));
        QVERIFY(number(*s, "select count(*) from korvel.oplata") > 0);
        QVERIFY(number(*s, "select count(*) from korvel.abonenti where id_lgoti in (select id_lgoti from "
                           "korvel.lgota where znachl > 0)") > 0);
        QCOMPARE(subscribersWithUnbalancedSumma(*s), qint64(0));
        // The failed second fill adds no subscribers: the count stays at 40.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sample::DemoRegister(*s).fill());
        QCOMPARE(number(*s, "select count(*) from korvel.abonenti"), qint64(40));
    }

    void copyRowsEscapeTexts() {
        testsupport::TestDatabase tdb;
        auto s = tdb.connect();
        s->exec("create temp table t (n bigint, s text, d date, m numeric(12,2), b boolean)");
        // Holds tab, newline, backslash and carriage return, the characters that COPY text format
        // must escape, so the value only round-trips if CopyRows escapes them.
        const QString awkward = QString::fromUtf8("таб\tперевод\nстроки\\слэш\rвозврат");
        db::CopyRows rows;
        rows.add(qint64(7))
            .add(awkward)
            .add(QDate(2026, 2, 28))
            .add(*money::Money::parse("-12,05"))
            .add(true)
            .endRow();
        // An empty QString and an invalid QDate are written as NULL, while a default Money is
        // written as zero (0.00 below). null() forces NULL for the boolean column.
        rows.add(8).add(QString()).add(QDate()).add(money::Money()).null().endRow();
        s->copyIn("copy t from stdin", rows.data());
        const db::Result r = s->exec("select n, s, d, m::text, b from t order by n");
        QCOMPARE(r.rowCount(), 2);
        QCOMPARE(r.value(0, 1).toString(), awkward);
        QCOMPARE(r.value(0, 2).toDate(), QDate(2026, 2, 28));
        // The comma-decimal input "-12,05" comes back as numeric text with a dot.
        QCOMPARE(r.text(0, 3), QStringLiteral("-12.05"));
        QCOMPARE(r.value(0, 4).toBool(), true);
        QVERIFY(r.isNull(1, 1) && r.isNull(1, 2) && r.isNull(1, 4));
        QCOMPARE(r.text(1, 3), QStringLiteral("0.00"));
    }
};

QTEST_GUILESS_MAIN(TestRegisters)
#include "test_registers.moc"
