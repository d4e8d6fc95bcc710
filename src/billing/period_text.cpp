/*
 * Turns today's date and PeriodOptions into the text of the months a notice covers. The first
 * month is the current one, or n months back in arrears. build() either lists names from
 * monthName() with a year after each year's last month, or gives an interval. Both name lookups
 * return an empty string outside their range.
 */
#include "billing/period_text.h"

#include <QLocale>

namespace billing {

QString PeriodText::monthName(int month) {
    static const char* const names[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                        "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

QString PeriodText::weekdayName(const QDate& date) {
    static const char* const names[] = {"Понедельник", "Вторник", "Среда",      "Четверг",
                                        "Пятница",     "Суббота", "Воскресенье"};
    const int d = date.dayOfWeek();
    return d >= 1 && d <= 7 ? QString::fromUtf8(names[d - 1]) : QString();
}

QString PeriodText::build(const QDate& today, const PeriodOptions& options) {
    // Zero or negative counts fall back to one month.
    const int n = options.months > 0 ? options.months : 1;
    const QDate thisMonth(today.year(), today.month(), 1);
    // Worked example: today 15.01.2017 with three months in arrears gives first 01.10.2016, and
    // the list reads "Октябрь Ноябрь Декабрь 2016г. ".
    const QDate first = options.arrears ? thisMonth.addMonths(-n) : thisMonth;
    if (options.interval) {
        const QDate lastMonth = first.addMonths(n - 1);
        // With three months from 01.12.2016 the last month is February 2017, so last is
        // 28.02.2017.
        const QDate last(lastMonth.year(), lastMonth.month(), lastMonth.daysInMonth());
        return first.toString(QStringLiteral("01.MM.yyyy.")) + QStringLiteral(" - ") +
               QLocale().toString(last, QLocale::ShortFormat);
    }
    QString text;
    for (int i = 0; i < n; ++i) {
        const QDate m = first.addMonths(i);
        text += monthName(m.month()) + QLatin1Char(' ');
        // The year follows the last listed month of each year, so that months running into
        // another year are never printed under the wrong one.
        const bool lastOfYear = i == n - 1 || first.addMonths(i + 1).year() != m.year();
        if (lastOfYear)
            text += QString::number(m.year()) + QStringLiteral("г. ");
    }
    return text;
}

} // namespace billing
