// korvelctl tariff-change as a script runs it: output, exit status and what reaches the database.
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QtTest>

using Run = testsupport::KorvelctlRun;
using testsupport::korvelctl;
using namespace testsupport::literals;

// Runs the korvelctl binary against a fresh database for each data row.
class TestKorvelctlTariffChange : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the extra arguments, then the exit status, tariff text, dolg and message
    // expected.
    void tariffChange_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("tariff");  // value and description afterwards ({d}: the one it had)
        QTest::addColumn<QString>("dolg");    // the subscriber's dolg afterwards (D = 300 × 2 − 100)
        QTest::addColumn<QString>("message"); // part of the output (status 0) or of the error

        QTest::newRow("comma") << QStringList{"--value", "350,50"} << 0 << "350.50 {d}"
                               << "500.00"
                               << "closed 1 of 1 subscribers on ";
        QTest::newRow("description, paid ahead")
            << QStringList{"--value", "400", "--description", "новый", "--paid-ahead"} << 0 << "400.00 НОВЫЙ"
            << "500.00"
            << "closed 1 of 1";
        // A failing row leaves the tariff unchanged, the dolg at 0.00 and the summa at 100.00.
        QTest::newRow("value not a number") << QStringList{"--value", "abc"} << 1 << "300.00 {d}"
                                            << "0.00"
                                            << "Неверное значение тарифа";
        QTest::newRow("unknown tariff") << QStringList{"--value", "1", "--tariff", "999"} << 1 << "300.00 {d}"
                                        << "0.00"
                                        << "Тариф не найден";
        // With --value missing, the tool exits with status 2 and the error names the option.
        QTest::newRow("no value") << QStringList{} << 2 << "300.00 {d}"
                                  << "0.00"
                                  << "--value";
    }
    void tariffChange() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, tariff);
        QFETCH(QString, dolg);
        QFETCH(QString, message);
        testsupport::TestDatabase database;
        auto s = database.connect();
        testsupport::Fixture f(*s);
        const auto place = f.place(300_rub);
        auto sub = f.subscriberIn(place);
        // The date comes from the server, not the test's clock, so it matches the day the tool
        // writes.
        const QDate today = s->exec(QStringLiteral("select current_date")).scalar().toDate();
        sub.chargeStart = today.addMonths(-2);
        sub.summa = 100_rub;
        f.subscriber(sub);
        // The fixture made up the description. The database holds one tariff, so the scalar reads
        // exactly that one.
        tariff.replace(QStringLiteral("{d}"),
                       s->exec(QStringLiteral("select opisanie from korvel.tarifi")).scalar().toString());

        QStringList full{"tariff-change", "--database", database.name()};
        // --tariff is added only when the row has none, so the "unknown tariff" row keeps its 999.
        if (!args.contains("--tariff"))
            full << "--tariff" << QString::number(place.tariff);
        const Run r = korvelctl(full + args);
        QCOMPARE(r.status, status);
        QVERIFY2((status == 0 ? r.out : r.err).contains(message), qPrintable(r.out + r.err));
        if (status == 0)
            QVERIFY(r.out.endsWith(today.toString(Qt::ISODate)));
        QCOMPARE(s->exec(QStringLiteral("select znachenie::text || ' ' || opisanie from korvel.tarifi"))
                     .scalar()
                     .toString(),
                 tariff);
        const db::Result a =
            s->exec(QStringLiteral("select dolg::text, summa::text, data_zakld from korvel.abonenti"));
        QCOMPARE(a.text(0, 0), dolg);
        // Success sets summa to 0.00 and the charge start to today. Failure leaves 100.00 and the
        // date two months back.
        QCOMPARE(a.text(0, 1), status == 0 ? QStringLiteral("0.00") : QStringLiteral("100.00"));
        QCOMPARE(a.value(0, 2).toDate(), status == 0 ? today : today.addMonths(-2));
    }
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestKorvelctlTariffChange)
#include "test_korvelctl_tariff_change.moc"
