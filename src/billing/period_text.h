// The text of the months a notice asks for ("Ноябрь Декабрь 2016г. "), printed as [mesy].
#pragma once

#include <QDate>
#include <QString>

namespace billing {

struct PeriodOptions {
    int months = 1;        // months per notice: 1, 3, 6 or 12
    bool arrears = false;  // charging for the months just past instead of the coming ones
    bool interval = false; // a date interval instead of a list of month names
};

class PeriodText {
public:
    // List form: the month names, each followed by a blank, with "<year>г. " after the last
    // month of each year ("Декабрь 2016г. Январь Февраль 2017г. "). Interval form:
    // "01.mm.yyyy. - <last day in the short date format>".
    static QString build(const QDate& today, const PeriodOptions& options);
    static QString monthName(int month);           // 1..12, "Январь".."Декабрь"
    static QString weekdayName(const QDate& date); // "Понедельник".."Воскресенье"
};

} // namespace billing
