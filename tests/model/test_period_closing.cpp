// Closing a charging period on a tariff change: which subscribers change and to what.
#include "model/period_closing.h"

#include <QtTest>

using model::AccountValues;
using model::PeriodClosing;
using model::PeriodClosingInput;
using money::Money;

namespace {

// Money::parse's result is dereferenced without a check, so every literal passed here must be
// valid money text in the comma-decimal form the rows use.
Money rub(const char* text) {
    return *Money::parse(QString::fromLatin1(text));
}

} // namespace

class TestPeriodClosing : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the inputs of PeriodClosing::close and whether the account changes. The
    // expected newZakld and newDolg are read only when changed is true, so unchanged rows leave
    // them blank.
    void close_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("dataZakld");
        QTest::addColumn<QString>("debt");
        QTest::addColumn<QString>("tariff");
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QDate>("newZakld");
        QTest::addColumn<QString>("newDolg");

        const QDate today(2026, 3, 15);
        // Every row starts from dolg 100, summa 250,75, summa2 40,50: a changed row always
        // ends with summa 0 and summa2 291,25.
        QTest::newRow("period closed, debt carried over") << today << QDate(2025, 12, 15) << "749,25"
                                                          << "300" << false << true << today << "749,25";
        // A start date equal to today counts as started, so the period closes with the debt kept
        // as given.
        QTest::newRow("started today") << today << today << "100"
                                       << "300" << false << true << today << "100";
        QTest::newRow("credit without the option is carried as it is")
            << today << QDate(2026, 1, 10) << "-650"
            << "300" << false << true << today << "-650";
        // Without the option, a start date after today leaves the account untouched, even though
        // the subscriber is in credit.
        QTest::newRow("start ahead without the option: left alone")
            << today << QDate(2026, 5, 1) << "-650"
            << "300" << false << false << QDate() << "";
        // 650 / 300 gives two whole months. The start moves from 15 March to 15 May, and the debt
        // becomes -650 + 2 × 300 = -50.
        QTest::newRow("paid ahead: two months kept") << today << QDate(2026, 1, 10) << "-650"
                                                     << "300" << true << true << QDate(2026, 5, 15) << "-50";
        // The start date, 1 May, is already after today, so the two months are added to it rather
        // than to today, giving 1 July.
        QTest::newRow("paid ahead, start already ahead: counted from it")
            << today << QDate(2026, 5, 1) << "-650"
            << "300" << true << true << QDate(2026, 7, 1) << "-50";
        QTest::newRow("paid ahead by exactly two months")
            << today << QDate(2026, 1, 10) << "-600"
            << "300" << true << true << QDate(2026, 5, 15) << "0";
        // 599,99 / 300 is 1,99…, which is truncated to one month. The start becomes 15 April and
        // the debt -599,99 + 300 = -299,99.
        QTest::newRow("a kopeck short of two months: truncated to one")
            << today << QDate(2026, 1, 10) << "-599,99"
            << "300" << true << true << QDate(2026, 4, 15) << "-299,99";
        QTest::newRow("credit below one month: no month kept") << today << QDate(2026, 1, 10) << "-100"
                                                               << "300" << true << true << today << "-100";
        QTest::newRow("option, debt zero: closed as usual") << today << QDate(2026, 1, 10) << "0"
                                                            << "300" << true << true << today << "0";
        // With the option, a start date ahead is moved only when there is a credit. Zero or
        // positive debt leaves the account as it is.
        QTest::newRow("option, debt zero, start ahead: left alone")
            << today << QDate(2026, 5, 1) << "0"
            << "300" << true << false << QDate() << "";
        QTest::newRow("option, positive debt, start ahead: left alone")
            << today << QDate(2026, 5, 1) << "50"
            << "300" << true << false << QDate() << "";
        // 300 of credit covers exactly one month. Adding it to 31 January is expected to land on
        // the last day of February, not to overflow into March.
        QTest::newRow("month end: 31 January plus one month")
            << QDate(2027, 1, 31) << QDate(2026, 12, 1) << "-300"
            << "300" << true << true << QDate(2027, 2, 28) << "0";
        // A tariff of 0 keeps no months. The credit stays as it is, and the start date becomes
        // today.
        QTest::newRow("free tariff keeps no months") << today << QDate(2026, 1, 10) << "-650"
                                                     << "0" << true << true << today << "-650";
        // An invalid QDate is treated as a period already started, so the account is closed as
        // usual.
        QTest::newRow("no start date counts as started") << today << QDate() << "10"
                                                         << "300" << false << true << today << "10";
    }
    void close() {
        QFETCH(QDate, today);
        QFETCH(QDate, dataZakld);
        QFETCH(QString, debt);
        QFETCH(QString, tariff);
        QFETCH(bool, option);
        QFETCH(bool, changed);
        QFETCH(QDate, newZakld);
        QFETCH(QString, newDolg);

        // The account's own dolg of 100 is never the expected result: a changed row's new dolg
        // comes from the debt input, adjusted only by the months kept.
        PeriodClosingInput in;
        in.today = today;
        in.account = {dataZakld, rub("100"), rub("250,75"), rub("40,50")};
        in.debt = *Money::parse(debt);
        in.tariff = *Money::parse(tariff);
        in.paidAheadOption = option;
        // close returns an empty optional when the account is left alone, and the values to store
        // otherwise.
        const auto out = PeriodClosing::close(in);
        QCOMPARE(out.has_value(), changed);
        if (!changed)
            return;
        // Money() stands for the summa that every closing resets to zero.
        const AccountValues expected{newZakld, *Money::parse(newDolg), Money(), rub("291,25")};
        QCOMPARE(out->dataZakld, expected.dataZakld);
        // Money values are compared through toString, so a failure prints readable amounts.
        QCOMPARE(out->dolg.toString(), expected.dolg.toString());
        QCOMPARE(out->summa.toString(), expected.summa.toString());
        QCOMPARE(out->summa2.toString(), expected.summa2.toString());
    }
};

// Runs the slots without creating a Qt application object, since PeriodClosing needs no event
// loop.
QTEST_APPLESS_MAIN(TestPeriodClosing)
#include "test_period_closing.moc"
