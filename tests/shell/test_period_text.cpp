// The period text of the notices in its four forms, across year boundaries.
#include "billing/period_text.h"

#include <QtTest>

using billing::PeriodOptions;
using billing::PeriodText;

class TestPeriodText : public QObject {
    Q_OBJECT
private slots:
    // Sets Russian as the default locale so that the month and weekday names come out in Russian,
    // which every expected string below assumes.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void build_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("months");
        QTest::addColumn<bool>("arrears");
        QTest::addColumn<bool>("interval");
        QTest::addColumn<QString>("text");
        QTest::newRow("advance, one month") << QDate(2016, 5, 31) << 1 << false << false << "Май 2016г. ";
        QTest::newRow("advance within a year")
            << QDate(2016, 9, 15) << 3 << false << false << "Сентябрь Октябрь Ноябрь 2016г. ";
        // Advance periods start at today's month and print the year after the last month of each
        // year, so 20 Dec 2016 plus 3 months gives December 2016, then January and February 2017.
        QTest::newRow("advance into next year")
            << QDate(2016, 12, 20) << 3 << false << false << "Декабрь 2016г. Январь Февраль 2017г. ";
        QTest::newRow("advance, November into January")
            << QDate(2016, 11, 15) << 3 << false << false << "Ноябрь Декабрь 2016г. Январь 2017г. ";
        // Arrears periods end at the month before today: 15 Nov 2016 with 3 months covers August
        // to October.
        QTest::newRow("arrears within a year")
            << QDate(2016, 11, 15) << 3 << true << false << "Август Сентябрь Октябрь 2016г. ";
        QTest::newRow("arrears into previous year")
            << QDate(2017, 1, 10) << 1 << true << false << "Декабрь 2016г. ";
        QTest::newRow("arrears twelve months")
            << QDate(2017, 1, 10) << 12 << true << false
            << "Январь Февраль Март Апрель Май Июнь Июль Август Сентябрь Октябрь "
               "Ноябрь Декабрь 2016г. ";
        // The interval form runs from the first day of the first month to the last day of the last
        // month, here 1 Nov 2016 to 31 Jan 2017.
        QTest::newRow("interval advance")
            << QDate(2016, 11, 15) << 3 << false << true << "01.11.2016. - 31.01.2017";
        QTest::newRow("interval arrears")
            << QDate(2016, 11, 15) << 3 << true << true << "01.08.2016. - 31.10.2016";
        QTest::newRow("advance on 31 Dec into next year")
            << QDate(2024, 12, 31) << 3 << false << false << "Декабрь 2024г. Январь Февраль 2025г. ";
        // On a leap day, one month of arrears still falls back to January of the same year.
        QTest::newRow("arrears on 29 Feb") << QDate(2024, 2, 29) << 1 << true << false << "Январь 2024г. ";
        QTest::newRow("interval leap February")
            << QDate(2016, 2, 29) << 1 << false << true << "01.02.2016. - 29.02.2016";
        QTest::newRow("interval arrears into previous year")
            << QDate(2017, 1, 31) << 6 << true << true << "01.07.2016. - 31.12.2016";
    }
    // Only months, arrears and interval are set, so any other option keeps its default.
    void build() {
        QFETCH(QDate, today);
        QFETCH(int, months);
        QFETCH(bool, arrears);
        QFETCH(bool, interval);
        QFETCH(QString, text);
        PeriodOptions o;
        o.months = months;
        o.arrears = arrears;
        o.interval = interval;
        QCOMPARE(PeriodText::build(today, o), text);
    }

    void weekdayNames() {
        // The weekday name also comes from the locale set in initTestCase.
        QCOMPARE(PeriodText::weekdayName(QDate(2026, 12, 13)), QStringLiteral("Воскресенье"));
        QCOMPARE(PeriodText::weekdayName(QDate(2026, 12, 14)), QStringLiteral("Понедельник"));
    }
};

QTEST_GUILESS_MAIN(TestPeriodText)
#include "test_period_text.moc"
