// The paid-up-to date: rounding halves to even and calendar-month arithmetic at month ends and
// leap days.
#include "debts/core/paid_up_to.h"

#include <QtTest>

using debts::PaidUpToNotice;
using money::Money;

// Lets the notice column below carry PaidUpToNotice values through QFETCH.
Q_DECLARE_METATYPE(PaidUpToNotice)

namespace {

// The literals in this file are ASCII digits with a comma, so Latin-1 decoding is enough.
Money rub(const char* text) {
    return *Money::parse(QString::fromLatin1(text));
}

} // namespace

class TestPaidUpTo : public QObject {
    Q_OBJECT
private slots:
    void rounding_data() {
        QTest::addColumn<qint64>("num");
        QTest::addColumn<qint64>("den");
        QTest::addColumn<qint64>("rounded");
        // Halves go to the even neighbour: 500/200 = 2.5 gives 2, but 700/200 = 3.5 gives 4.
        QTest::newRow("2.5 to even 2") << qint64(500) << qint64(200) << qint64(2);
        QTest::newRow("3.5 to even 4") << qint64(700) << qint64(200) << qint64(4);
        QTest::newRow("0.5 to 0") << qint64(100) << qint64(200) << qint64(0);
        // Negatives mirror the positives, rounding to even instead of towards zero or downwards.
        QTest::newRow("-2.5 to -2") << qint64(-500) << qint64(200) << qint64(-2);
        QTest::newRow("-3.5 to -4") << qint64(-700) << qint64(200) << qint64(-4);
        // 499/200 = 2.495 and 501/200 = 2.505 sit on either side of the half, giving 2 and 3.
        QTest::newRow("just below a half") << qint64(499) << qint64(200) << qint64(2);
        QTest::newRow("just above a half") << qint64(501) << qint64(200) << qint64(3);
        QTest::newRow("exact multiple") << qint64(600) << qint64(200) << qint64(3);
        // 0,30 / 0,20 is 1.5 exactly in kopecks, where doubles give 1.4999...
        QTest::newRow("decimal half 1.5 to 2") << qint64(30) << qint64(20) << qint64(2);
        // 700 / -200 = -3.5 must give -4, the same as -700 / 200, so the divisor's sign is handled
        // too.
        QTest::newRow("negative divisor") << qint64(700) << qint64(-200) << qint64(-4);
    }
    void rounding() {
        QFETCH(qint64, num);
        QFETCH(qint64, den);
        QFETCH(qint64, rounded);
        QCOMPARE(debts::divideRoundingHalfEven(num, den), rounded);
    }

    void paidUpTo_data() {
        QTest::addColumn<Money>("fee");
        QTest::addColumn<Money>("debt");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("paidUpTo");
        QTest::addColumn<PaidUpToNotice>("notice");
        const QDate today(2016, 11, 15), past(2015, 3, 1);
        // -600 / 200 = -3, so the date is today plus three months and the notice is None.
        QTest::newRow("paid 3 months ahead")
            << rub("200") << rub("-600") << past << today << QDate(2017, 2, 15) << PaidUpToNotice::None;
        // 500 / 200 = 2.5 goes back 2 months, while 700 / 200 = 3.5 goes back 4.
        QTest::newRow("owes 2.5 months: 2 back")
            << rub("200") << rub("500") << past << today << QDate(2016, 9, 15) << PaidUpToNotice::Debtor;
        QTest::newRow("owes 3.5 months: 4 back")
            << rub("200") << rub("700") << past << today << QDate(2016, 7, 15) << PaidUpToNotice::Debtor;
        // 99,99 / 200 rounds to 0, so the date is today, but any positive debt still marks the
        // account Debtor.
        QTest::newRow("owes less than half a month")
            << rub("200") << rub("99,99") << past << today << today << PaidUpToNotice::Debtor;
        // When the start lies after today, months are counted from the start: one paid month ahead
        // of it, or two owed back from it.
        QTest::newRow("start ahead, one month paid") << rub("200") << rub("-200") << QDate(2016, 12, 1)
                                                     << today << QDate(2017, 1, 1) << PaidUpToNotice::None;
        QTest::newRow("start ahead, owes from it") << rub("200") << rub("400") << QDate(2016, 12, 1) << today
                                                   << QDate(2016, 10, 1) << PaidUpToNotice::Debtor;
        QTest::newRow("start today counts as today")
            << rub("200") << rub("-200") << today << today << QDate(2016, 12, 15) << PaidUpToNotice::None;
        // A zero debt gives the later of today and the start, with no notice.
        QTest::newRow("debt exactly 0")
            << rub("200") << rub("0") << past << today << today << PaidUpToNotice::None;
        QTest::newRow("debt 0, start ahead") << rub("200") << rub("0") << QDate(2017, 3, 1) << today
                                             << QDate(2017, 3, 1) << PaidUpToNotice::None;
        // Month steps clamp to the last day of the target month: 31 January plus 1 lands on 29
        // February in a leap year and on 28 February otherwise.
        QTest::newRow("31 January plus 1 in a leap year")
            << rub("300") << rub("-300") << past << QDate(2016, 1, 31) << QDate(2016, 2, 29)
            << PaidUpToNotice::None;
        QTest::newRow("31 January plus 1") << rub("300") << rub("-300") << past << QDate(2017, 1, 31)
                                           << QDate(2017, 2, 28) << PaidUpToNotice::None;
        QTest::newRow("31 March less 1 in a leap year")
            << rub("300") << rub("300") << past << QDate(2016, 3, 31) << QDate(2016, 2, 29)
            << PaidUpToNotice::Debtor;
        QTest::newRow("29 February plus 12") << rub("100") << rub("-1200") << past << QDate(2016, 2, 29)
                                             << QDate(2017, 2, 28) << PaidUpToNotice::None;
        // 150 / 50 = 3 months back from 31 January crosses the year end and lands on 31 October.
        QTest::newRow("31 May less 3 over a year end")
            << rub("50") << rub("150") << past << QDate(2017, 1, 31) << QDate(2016, 10, 31)
            << PaidUpToNotice::Debtor;
        // -0,30 / 0,20 = -1.5 in exact kopecks, which rounds to even -2, so the date is two months
        // ahead.
        QTest::newRow("kopecks: 0,30 over 0,20 is 1.5, 2 ahead")
            << rub("0,20") << rub("-0,30") << past << today << QDate(2017, 1, 15) << PaidUpToNotice::None;
        // -1050 / 210 = -5, so the date is five months ahead.
        QTest::newRow("fee after a 30 % benefit")
            << rub("210") << rub("-1050") << past << today << QDate(2017, 4, 15) << PaidUpToNotice::None;
        // A zero fee gives no date and the ZeroTariff notice whatever the debt's sign, so no
        // division by zero takes place.
        QTest::newRow("zero tariff") << rub("0") << rub("500") << past << today << QDate()
                                     << PaidUpToNotice::ZeroTariff;
        QTest::newRow("zero tariff, paid ahead")
            << rub("0") << rub("-500") << past << today << QDate() << PaidUpToNotice::ZeroTariff;
        // Without a start date months count from today: -400 / 200 = -2 gives two months ahead.
        QTest::newRow("no start date")
            << rub("200") << rub("-400") << QDate() << today << QDate(2017, 1, 15) << PaidUpToNotice::None;
    }
    void paidUpTo() {
        QFETCH(Money, fee);
        QFETCH(Money, debt);
        QFETCH(QDate, start);
        QFETCH(QDate, today);
        QFETCH(QDate, paidUpTo);
        QFETCH(PaidUpToNotice, notice);
        const debts::PaidUpTo p = debts::paidUpTo(fee, debt, start, today);
        QCOMPARE(p.date, paidUpTo);
        QCOMPARE(p.notice, notice);
    }

    // A debt the calendar cannot hold gives no date rather than a wrapped one.
    void hugeDebtGivesNoWrappedDate() {
        // A one-kopeck fee against 9999999999 in credit is 999999999900 months ahead, far past any
        // date QDate holds.
        const debts::PaidUpTo p =
            debts::paidUpTo(rub("0,01"), rub("-9999999999"), QDate(), QDate(2016, 11, 15));
        // Either no date or one after today is accepted. A date at or before today would mean the
        // month count wrapped.
        QVERIFY(!p.date.isValid() || p.date > QDate(2016, 11, 15));
    }
};

// Only plain functions are tested here, so no application object is created.
QTEST_APPLESS_MAIN(TestPaidUpTo)
#include "test_paid_up_to.moc"
