// The charge and debt quantities read through the main window's statements over the real views.
#include "billing/charge_statements.h"
#include "billing/clock.h"
#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "platform/settings/workstation_settings.h"
#include "tests/support/test_database.h"

#include <QtTest>

using billing::ChargeStatements;
using billing::ChargingMode;
using money::Money;
using namespace testsupport::literals;

// Registers ChargingMode with Qt's meta-type system so it can be a QTest data column and be read
// back by QFETCH.
Q_DECLARE_METATYPE(billing::ChargingMode)

namespace {

// The five money columns both charge statements give for a subscriber, compared field by field
// with a data row.
struct Quantities {
    Money someValue, xxx, kopl, koplsh, ssumma;
};

// Reads each column of the given row as Money by name; an empty result from d.money becomes a
// default-constructed Money, so a null column compares as that value.
Quantities quantitiesOf(const db::DataSet& d, int row) {
    const auto at = [&](const char* field) {
        return d.money(row, QString::fromLatin1(field)).value_or(Money());
    };
    return {at("some_value"), at("xxx"), at("kopl"), at("koplsh"), at("ssumma")};
}

// mesrab is a double, and fractions such as 1/15 of a month are not exact in binary, so months are
// compared within 1e-7.
bool near(double a, double b) {
    return qAbs(a - b) < 1e-7;
}

} // namespace

class TestChargeQuantities : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_s;
    std::unique_ptr<testsupport::Fixture> m_fx;

    // A subscriber in an entrance of its own, so the entrance list holds just this row.
    qint64 subscriberAt(Money tariff, int benefitPercent, const QDate& start, Money summa, Money dolg,
                        Money summa2, int* entrance = nullptr) {
        // A new place per call, so its entrance holds only the subscriber made here.
        const auto place = m_fx->place(tariff);
        testsupport::Fixture::Subscriber s;
        s.entrance = place.entrance;
        s.tariff = place.tariff;
        // Zero keeps the place's own benefit; any other percent makes a benefit of that percent.
        s.benefit = benefitPercent ? m_fx->benefit(benefitPercent) : place.benefit;
        s.chargeStart = start;
        s.summa = summa;
        s.dolg = dolg;
        s.summa2 = summa2;
        // The entrance is handed back only when the caller asks, for the filtered subscriber list.
        if (entrance)
            *entrance = place.entrance;
        return m_fx->subscriber(s);
    }

    // Runs sql with :id bound to account and reads the first value as a double.
    double scalar(const QString& sql, qint64 account) {
        return m_s->exec(sql, {{"id", account}}).scalar().toDouble();
    }
    // Expects a money value in the first cell of the first row.
    Money amount(const QString& sql, qint64 account) {
        return *m_s->exec(sql, {{"id", account}}).money(0, 0);
    }

private slots:
    void initTestCase() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_s = m_db->connect();
        m_fx = std::make_unique<testsupport::Fixture>(*m_s);
    }
    // Released in reverse order of creation: the fixture works through the session, which came
    // from the database's connect.
    void cleanupTestCase() {
        m_fx.reset();
        m_s.reset();
        m_db.reset();
    }

    // Inputs are the tariff, a benefit percent, months since the charge start, summa, dolg,
    // summa2, the mode and the months shown; the rest are expected. In every row kopl is xxx plus
    // someValue, koplsh is kopl plus 1000000000, ssumma is summa plus summa2, and the in-arrears
    // xxx is the in-advance xxx less someValue. First row: xxx is 2 × 300 − 250 = 350, someValue
    // one month of 300, kopl 650.
    void quantities_data() {
        QTest::addColumn<Money>("tariff");
        QTest::addColumn<int>("benefit");
        QTest::addColumn<int>("monthsElapsed");
        QTest::addColumn<Money>("summa");
        QTest::addColumn<Money>("dolg");
        QTest::addColumn<Money>("summa2");
        QTest::addColumn<ChargingMode>("mode");
        QTest::addColumn<int>("months");
        QTest::addColumn<Money>("someValue");
        QTest::addColumn<Money>("xxx");
        QTest::addColumn<Money>("kopl");
        QTest::addColumn<Money>("koplsh");
        QTest::addColumn<Money>("ssumma");
        const auto adv = ChargingMode::InAdvance, arr = ChargingMode::InArrears;
        QTest::newRow("paid 250 of two months of 300, in advance")
            << 300.0_rub << 0 << 2 << 250.0_rub << 0.0_rub << 0.0_rub << adv << 1 << 300.0_rub << 350.0_rub
            << 650.0_rub << 1000000650.0_rub << 250.0_rub;
        QTest::newRow("the same in arrears")
            << 300.0_rub << 0 << 2 << 250.0_rub << 0.0_rub << 0.0_rub << arr << 1 << 300.0_rub << 50.0_rub
            << 350.0_rub << 1000000350.0_rub << 250.0_rub;
        // someValue is 3 months of 250 less 20 %, 3 × 200 = 600; with no month elapsed xxx is 0.
        QTest::newRow("benefit 20 % of 250 over 3 months, in advance")
            << 250.0_rub << 20 << 0 << 0.0_rub << 0.0_rub << 0.0_rub << adv << 3 << 600.0_rub << 0.0_rub
            << 600.0_rub << 1000000600.0_rub << 0.0_rub;
        QTest::newRow("benefit 20 % of 250 over 3 months, in arrears")
            << 250.0_rub << 20 << 0 << 0.0_rub << 0.0_rub << 0.0_rub << arr << 3 << 600.0_rub << -600.0_rub
            << 0.0_rub << 1000000000.0_rub << 0.0_rub;
        QTest::newRow("new subscriber, one month of 200 ahead")
            << 250.0_rub << 20 << 0 << 0.0_rub << 0.0_rub << 0.0_rub << adv << 1 << 200.0_rub << 0.0_rub
            << 200.0_rub << 1000000200.0_rub << 0.0_rub;
        // xxx is 300 × 1 − 100 + 50 = 250: dolg is added and summa taken away, but summa2 is not;
        // in arrears it is 250 − 1800 = −1550.
        QTest::newRow("debt brought forward and earlier payments, 6 months ahead")
            << 300.0_rub << 0 << 1 << 100.0_rub << 50.0_rub << 30.0_rub << adv << 6 << 1800.0_rub << 250.0_rub
            << 2050.0_rub << 1000002050.0_rub << 130.0_rub;
        QTest::newRow("the same, 6 months in arrears")
            << 300.0_rub << 0 << 1 << 100.0_rub << 50.0_rub << 30.0_rub << arr << 6 << 1800.0_rub
            << -1550.0_rub << 250.0_rub << 1000000250.0_rub << 130.0_rub;
        QTest::newRow("a year paid, 12 months ahead")
            << 200.0_rub << 50 << 12 << 1200.0_rub << 0.0_rub << 0.0_rub << adv << 12 << 1200.0_rub << 0.0_rub
            << 1200.0_rub << 1000001200.0_rub << 1200.0_rub;
        QTest::newRow("a year paid, 12 months in arrears")
            << 200.0_rub << 50 << 12 << 1200.0_rub << 0.0_rub << 0.0_rub << arr << 12 << 1200.0_rub
            << -1200.0_rub << 0.0_rub << 1000000000.0_rub << 1200.0_rub;
        // A negative dolg works as a credit: 300 − 500 = −200 for xxx, and kopl is 300 − 200 =
        // 100.
        QTest::newRow("credit brought forward")
            << 300.0_rub << 0 << 1 << 0.0_rub << -500.0_rub << 0.0_rub << adv << 1 << 300.0_rub << -200.0_rub
            << 100.0_rub << 1000000100.0_rub << 0.0_rub;
        // 20 % off 154.32_rub is 123.456_rub a month: a debt and a charge with a fraction of a kopeck.
        // Each is rounded once, and the amount due is their sum, so "Долг" plus "Начислено" is
        // "К оплате" on a notice and no amount asks for a fraction of a kopeck.
        QTest::newRow("debt 123.456_rub shows 123.46_rub")
            << 154.32_rub << 20 << 1 << 0.0_rub << 0.0_rub << 0.0_rub << adv << 1 << 123.46_rub << 123.46_rub
            << 246.92_rub << 1000000246.92_rub << 0.0_rub;
        QTest::newRow("debt 123.456_rub in arrears")
            << 154.32_rub << 20 << 1 << 0.0_rub << 0.0_rub << 0.0_rub << arr << 1 << 123.46_rub << 0.0_rub
            << 123.46_rub << 1000000123.46_rub << 0.0_rub;
        // Three months of 123.456_rub are 370.368_rub: rounded as a whole, not month by month.
        QTest::newRow("three months of 123.456_rub")
            << 154.32_rub << 20 << 0 << 0.0_rub << 0.0_rub << 0.0_rub << adv << 3 << 370.37_rub << 0.0_rub
            << 370.37_rub << 1000000370.37_rub << 0.0_rub;
        // xxx is 123.456 − 123.45 = 0.006, which rounds up to 0.01, and kopl is the rounded 123.46
        // plus 0.01, giving 123.47.
        QTest::newRow("half a kopeck owed rounds up")
            << 154.32_rub << 20 << 1 << 123.45_rub << 0.0_rub << 0.0_rub << adv << 1 << 123.46_rub << 0.01_rub
            << 123.47_rub << 1000000123.47_rub << 123.45_rub;
    }
    // Makes the subscriber with its charge start monthsElapsed months before today's real date,
    // then reads the five quantities through the entrance's subscriber list and through the whole
    // register; both must give the row's values. Because the real date is used, no earlier test
    // may leave the server date pinned.
    void quantities() {
        QFETCH(Money, tariff);
        QFETCH(int, benefit);
        QFETCH(int, monthsElapsed);
        QFETCH(Money, summa);
        QFETCH(Money, dolg);
        QFETCH(Money, summa2);
        QFETCH(ChargingMode, mode);
        QFETCH(int, months);
        QFETCH(Money, someValue);
        QFETCH(Money, xxx);
        QFETCH(Money, kopl);
        QFETCH(Money, koplsh);
        QFETCH(Money, ssumma);

        int entrance = 0;
        const qint64 account = subscriberAt(tariff, benefit, QDate::currentDate().addMonths(-monthsElapsed),
                                            summa, dolg, summa2, &entrance);

        // The list statement for this mode and months takes id_podezd as a parameter; the entrance
        // holds only this subscriber, so exactly one row comes back.
        db::DataSet list(*m_s, ChargeStatements::subscriberList(mode, months));
        list.setParam("id_podezd", entrance);
        list.open();
        QCOMPARE(list.rowCount(), 1);

        db::DataSet whole(*m_s, ChargeStatements::allSubscribers(mode, months));
        whole.open();
        // The whole register holds every subscriber made so far, so the row is found by id and
        // then read at the current row.
        QVERIFY(whole.locate("id_abonenta", account));

        for (const Quantities& got : {quantitiesOf(list, 0), quantitiesOf(whole, whole.currentRow())}) {
            QCOMPARE(got.someValue, someValue);
            QCOMPARE(got.xxx, xxx);
            QCOMPARE(got.kopl, kopl);
            QCOMPARE(got.koplsh, koplsh);
            QCOMPARE(got.ssumma, ssumma);
        }
        // The debtors list carries the debt owed today: the notice's debt with, in arrears, the
        // charge of the months just past.
        QCOMPARE(amount(QStringLiteral("select xxx from korvel.d_dolg1 where id_abonenta = :id"), account),
                 mode == ChargingMode::InArrears ? xxx + someValue : xxx);
    }

    // Indexes 0 to 3 give 1, 3, 6 and 12 months through monthsForIndex; index 7 is outside that
    // list and gives the text for 1 month.
    void monthsWords_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 0 << QString::fromUtf8("1 месяц");
        QTest::newRow("3") << 1 << QString::fromUtf8("3 месяца");
        QTest::newRow("6") << 2 << QString::fromUtf8("6 месяцев");
        QTest::newRow("12") << 3 << QString::fromUtf8("12 месяцев");
        QTest::newRow("index outside the list") << 7 << QString::fromUtf8("1 месяц");
    }
    void monthsWords() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QCOMPARE(ChargeStatements::monthsText(settings::WorkstationSettings::monthsForIndex(index)), text);
    }

    // monthsAgo and daysLater set the charge start from today's real date, earlierDays are days
    // already off, and mesrab is the months expected. Days off count 30 to a month: 2 months less
    // 15 earlier days is 1.5, 3 months less 15 earlier and 15 current days is 2.0, and 1 month
    // less 90 days stops at 0.
    void monthsCharged_data() {
        QTest::addColumn<int>("monthsAgo");
        QTest::addColumn<int>("daysLater");
        QTest::addColumn<int>("earlierDays");
        QTest::addColumn<int>("disconnectedDaysAgo"); // -1: connected
        QTest::addColumn<double>("mesrab");
        QTest::newRow("start day") << 0 << 0 << 0 << -1 << 0.0;
        QTest::newRow("start tomorrow") << 0 << 1 << 0 << -1 << 0.0;
        QTest::newRow("start a year ahead") << -12 << 0 << 0 << -1 << 0.0;
        QTest::newRow("one month to the day") << 1 << 0 << 0 << -1 << 1.0;
        QTest::newRow("a day short of one month") << 1 << 1 << 0 << -1 << 0.0;
        QTest::newRow("two years") << 24 << 0 << 0 << -1 << 24.0;
        QTest::newRow("15 earlier days are half a month") << 2 << 0 << 15 << -1 << 1.5;
        QTest::newRow("disconnected for 30 days") << 2 << 0 << 0 << 30 << 1.0;
        QTest::newRow("earlier and current days add up") << 3 << 0 << 15 << 15 << 2.0;
        QTest::newRow("never below zero") << 1 << 0 << 90 << -1 << 0.0;
        QTest::newRow("disconnected before the start, ahead") << -1 << 0 << 0 << 10 << 0.0;
    }
    void monthsCharged() {
        QFETCH(int, monthsAgo);
        QFETCH(int, daysLater);
        QFETCH(int, earlierDays);
        QFETCH(int, disconnectedDaysAgo);
        QFETCH(double, mesrab);
        const QDate today = QDate::currentDate();
        const auto place = m_fx->place(300_rub);
        testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(place);
        s.chargeStart = today.addMonths(-monthsAgo).addDays(daysLater);
        s.earlierDisconnectedDays = earlierDays;
        // Only a disconnected subscriber gets a disconnection date; -1 leaves it connected.
        s.disconnected = disconnectedDaysAgo >= 0;
        if (s.disconnected)
            s.disconnectedOn = today.addDays(-disconnectedDaysAgo);
        const qint64 account = m_fx->subscriber(s);

        const db::Result a = m_s->exec(
            "select mesrab, dni_otkl from korvel.d_abonenta where id_abonenta = :id", {{"id", account}});
        QVERIFY2(near(a.value(0, "mesrab").toDouble(), mesrab), qPrintable(a.text(0, 0)));
        // dni_otkl is the days since the current disconnection, or 0 when connected: qMax turns
        // the -1 into 0.
        QCOMPARE(a.value(0, "dni_otkl").toLongLong(), qint64(qMax(disconnectedDaysAgo, 0)));
        // The whole register and the debtors list count the same months.
        QCOMPARE(scalar("select mesrab from korvel.d_abonenta1 where id_abonenta = :id", account),
                 a.value(0, "mesrab").toDouble());
        // The debtors list's xxx is expected to be the tariff 300 times mesrab, for example 1.5
        // months giving 450.00.
        QCOMPARE(amount("select xxx from korvel.d_dolg1 where id_abonenta = :id", account),
                 Money::fromDouble(300 * mesrab));
    }

    // Months charged on pinned days: month ends, 29 February, 31 December, and the disconnected
    // days of the current charging period only (d_otkl, and the current disconnection since the
    // later of data_otkl and data_zakld).
    void monthsChargedOnPinnedDays_data() {
        // today is pinned as the server date; an invalid disconnectedOn leaves the subscriber
        // connected. Whole months follow QDate::addMonths, so from 1 March 2023 to 29 February
        // 2024 is 11, as twelve months on is 1 March. From 30 June to 31 December with 45 earlier
        // days gives 6 − 1.5 = 4.5. Disconnected on 1 January with a start of 28 February, 28
        // March gives 1 − 28/30 = 1/15, while dni_otkl still counts the 86 days.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("earlierDays");
        QTest::addColumn<QDate>("disconnectedOn"); // invalid: connected
        QTest::addColumn<double>("mesrab");
        QTest::addColumn<int>("dniOtkl");
        const QDate connected;
        QTest::newRow("31 Jan, from 31 Dec")
            << QDate(2024, 1, 31) << QDate(2023, 12, 31) << 0 << connected << 1.0 << 0;
        QTest::newRow("29 Feb, from 31 Jan")
            << QDate(2024, 2, 29) << QDate(2024, 1, 31) << 0 << connected << 1.0 << 0;
        QTest::newRow("29 Feb, from 1 Mar")
            << QDate(2024, 2, 29) << QDate(2023, 3, 1) << 0 << connected << 11.0 << 0;
        QTest::newRow("28 Feb, a year from 29 Feb")
            << QDate(2025, 2, 28) << QDate(2024, 2, 29) << 0 << connected << 12.0 << 0;
        QTest::newRow("31 Dec, from 1 Jan")
            << QDate(2024, 12, 31) << QDate(2024, 1, 1) << 0 << connected << 11.0 << 0;
        QTest::newRow("31 Dec, from 31 Dec")
            << QDate(2024, 12, 31) << QDate(2023, 12, 31) << 0 << connected << 12.0 << 0;
        QTest::newRow("earlier days of the period")
            << QDate(2024, 12, 31) << QDate(2024, 6, 30) << 45 << connected << 4.5 << 0;
        // Three months from 29 November less the 15 days since 14 February: 2.5.
        QTest::newRow("current disconnection within the period")
            << QDate(2024, 2, 29) << QDate(2023, 11, 29) << 0 << QDate(2024, 2, 14) << 2.5 << 15;
        QTest::newRow("earlier and current days add up")
            << QDate(2024, 1, 31) << QDate(2023, 10, 31) << 15 << QDate(2024, 1, 16) << 2.0 << 15;
        // 28 days of the period off, not the 86 since the disconnection.
        QTest::newRow("disconnected before the start counts from the start")
            << QDate(2023, 3, 28) << QDate(2023, 2, 28) << 0 << QDate(2023, 1, 1) << 1.0 / 15 << 86;
        // With the start ahead of today nothing is charged, but dni_otkl still counts the 28 days
        // since 1 February.
        QTest::newRow("disconnected, start ahead")
            << QDate(2024, 2, 29) << QDate(2024, 3, 31) << 0 << QDate(2024, 2, 1) << 0.0 << 28;
        QTest::newRow("never below zero")
            << QDate(2024, 12, 31) << QDate(2024, 11, 30) << 90 << connected << 0.0 << 0;
    }
    void monthsChargedOnPinnedDays() {
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        QFETCH(int, earlierDays);
        QFETCH(QDate, disconnectedOn);
        QFETCH(double, mesrab);
        QFETCH(int, dniOtkl);
        // The charge is worked out on the server's date, so today is pinned before the subscriber
        // is written and read.
        billing::Clock::pinServerDate(*m_s, today);
        const auto place = m_fx->place(300_rub);
        testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(place);
        s.chargeStart = start;
        s.earlierDisconnectedDays = earlierDays;
        s.disconnected = disconnectedOn.isValid();
        s.disconnectedOn = disconnectedOn;
        const qint64 account = m_fx->subscriber(s);
        const db::Result a = m_s->exec(
            "select mesrab, dni_otkl from korvel.d_abonenta where id_abonenta = :id", {{"id", account}});
        // An invalid date is pinned right after the read and before any check: a failing check
        // returns at once, and a day left pinned on the shared session would shift the real-date
        // tests that follow.
        billing::Clock::pinServerDate(*m_s, QDate());
        QVERIFY2(near(a.value(0, "mesrab").toDouble(), mesrab), qPrintable(a.text(0, 0)));
        QCOMPARE(a.value(0, "dni_otkl").toLongLong(), qint64(dniOtkl));
    }

    // The register keeps what a statement writes: moving data_zakld leaves d_otkl as the statement
    // gives it (the balance writer always gives both), no trigger empties it behind its back.
    void movingTheStartKeepsWrittenDays_data() {
        // set is an assignment list spliced into an update of the subscriber's row; dOtkl and
        // mesrab are what d_abonenta shows afterwards.
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("dOtkl");
        QTest::addColumn<double>("mesrab");
        // From 31 August with 90 days off to 31 December: 4 months less 3. Moved to 30 October
        // with the 90 days kept, nothing is charged (never below zero); with 6 days, 2 less 0.2.
        QTest::newRow("start moved") << "data_zakld = data_zakld + 60" << 90 << 0.0;
        QTest::newRow("start moved, days given") << "data_zakld = data_zakld + 60, d_otkl = 6" << 6 << 1.8;
        QTest::newRow("start moved, days emptied") << "data_zakld = data_zakld + 60, d_otkl = 0" << 0 << 2.0;
        QTest::newRow("start moved, days written unchanged")
            << "data_zakld = data_zakld + 60, d_otkl = d_otkl" << 90 << 0.0;
        // data_zakld written to its own value alongside another change keeps the 90 days: 4 months
        // from 31 August less 3 is 1.0.
        QTest::newRow("start kept") << "data_zakld = data_zakld, summa = summa + 1" << 90 << 1.0;
        // An update that leaves data_zakld out leaves d_otkl at 90 as well.
        QTest::newRow("other values") << "dolg = 5" << 90 << 1.0;
    }
    void movingTheStartKeepsWrittenDays() {
        QFETCH(QString, set);
        QFETCH(int, dOtkl);
        QFETCH(double, mesrab);
        // Pinned so the 4 months from 31 August to 31 December hold whatever the real date is.
        billing::Clock::pinServerDate(*m_s, QDate(2024, 12, 31));
        const auto place = m_fx->place(300_rub);
        testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(place);
        s.chargeStart = QDate(2024, 8, 31);
        s.earlierDisconnectedDays = 90;
        const qint64 account = m_fx->subscriber(s);
        // The set clause is spliced into the text with arg; only the id is bound.
        m_s->exec(QStringLiteral("update korvel.abonenti set %1 where id_abonenta = :id").arg(set),
                  {{"id", account}});
        const db::Result a = m_s->exec("select d_otkl, mesrab from korvel.d_abonenta where id_abonenta = :id",
                                       {{"id", account}});
        // Unpinned before the checks, for the same reason as in monthsChargedOnPinnedDays.
        billing::Clock::pinServerDate(*m_s, QDate());
        QCOMPARE(a.value(0, "d_otkl").toLongLong(), qint64(dOtkl));
        QVERIFY2(near(a.value(0, "mesrab").toDouble(), mesrab), qPrintable(a.text(0, 1)));
    }

    // Whole calendar months as QDate::addMonths counts them: a month from the 31st ends on the
    // last day of a shorter month.
    void wholeMonths_data() {
        // 31 January to 30 March is 1, since two months on is 31 March, a day later; a start after
        // the end gives 0, never a negative count.
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("months");
        QTest::newRow("31 Jan to 28 Feb") << QDate(2023, 1, 31) << QDate(2023, 2, 28) << 1;
        QTest::newRow("31 Jan to 27 Feb") << QDate(2023, 1, 31) << QDate(2023, 2, 27) << 0;
        QTest::newRow("31 Jan to 29 Feb, leap year") << QDate(2024, 1, 31) << QDate(2024, 2, 29) << 1;
        QTest::newRow("31 Jan to 30 Mar") << QDate(2023, 1, 31) << QDate(2023, 3, 30) << 1;
        QTest::newRow("31 Jan to 31 Mar") << QDate(2023, 1, 31) << QDate(2023, 3, 31) << 2;
        QTest::newRow("31 Mar to 30 Apr") << QDate(2023, 3, 31) << QDate(2023, 4, 30) << 1;
        QTest::newRow("across a year, a day short") << QDate(2022, 12, 15) << QDate(2023, 12, 14) << 11;
        QTest::newRow("across a year") << QDate(2022, 12, 15) << QDate(2023, 12, 15) << 12;
        QTest::newRow("start ahead") << QDate(2023, 5, 1) << QDate(2023, 1, 1) << 0;
    }
    void wholeMonths() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, months);
        // korvel.whole_months is called directly, with both dates bound.
        QCOMPARE(
            m_s->exec("select korvel.whole_months(:f, :t)", {{"f", from}, {"t", to}}).scalar().toLongLong(),
            qint64(months));
    }

    // Closing a period with the debt the tariff change lists leaves the debt as it was.
    void periodClosingKeepsTheDebt() {
        // Uses the real date like quantities, so the server date must not be pinned here.
        const QDate today = QDate::currentDate();
        const qint64 account = subscriberAt(300_rub, 0, today.addMonths(-3), 250.75_rub, 100_rub, 40.50_rub);
        // debt_exact is read through the FROM part of the in-advance, one-month statements, so it
        // is the debt those statements work with.
        const QString debtSql = QStringLiteral("select c.debt_exact") +
                                ChargeStatements::from(ChargingMode::InAdvance, 1) +
                                QStringLiteral(" where id_abonenta = :id");
        const Money before = amount(debtSql, account);
        // Three months of 300 is 900, less summa 250.75, plus dolg 100, gives 749.25; summa2 is
        // not subtracted. Money::toString writes a decimal comma here, while the row's text below
        // has a point.
        QCOMPARE(before.toString(), QStringLiteral("749,25"));

        // As the tariff change closes it, from the row being updated.
        m_s->exec("update korvel.abonenti a set (dolg, summa2, summa, d_otkl, data_zakld) = (select c.dolg, "
                  "a.summa2 + a.summa, 0, 0, c.data_zakld from korvel.closed_period(a, false) c) "
                  "where id_abonenta = :id",
                  {{"id", account}});
        // The debt read the same way is unchanged by the closing.
        QCOMPARE(amount(debtSql, account), before);
        const db::Result after =
            m_s->exec("select mesrab, dolg, summa, summa2 from korvel.d_abonenta where id_abonenta = :id",
                      {{"id", account}});
        QCOMPARE(after.text(0, 0), QStringLiteral("0"));
        QCOMPARE(after.text(0, 1), QStringLiteral("749.25"));
        QCOMPARE(after.text(0, 2), QStringLiteral("0.00"));
        // summa2 takes in the old summa, 40.50 + 250.75 = 291.25, while dolg now carries the
        // 749.25 and summa starts again from 0.00.
        QCOMPARE(after.text(0, 3), QStringLiteral("291.25"));
    }
};

QTEST_GUILESS_MAIN(TestChargeQuantities)
#include "test_charge_quantities.moc"
