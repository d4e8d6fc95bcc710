// The SQL texts of the charge and debt quantities: the main window's subscriber list and whole register.
#pragma once

#include <QString>

namespace model {

// Whether a notice bills the months to come or the months just past.
enum class ChargingMode { InAdvance, InArrears };

// Builds the statements that deliver some_value, xxx, kopl, koplsh and ssumma over the
// subscriber views, from the monthly charge M and the debt D, for N months per notice.
// The texts are exactly the ones other parts of the workstation (and report templates)
// expect, down to blanks and tabs; N is the only thing spliced in.
class ChargeStatements {
public:
    // M: the tariff less the benefit percent.
    static QString monthlyCharge();
    // D: M times the months charged, less the payments of the period, plus the debt brought
    // forward.
    static QString debt();

    // The subscribers of one entrance (parameter :id_podezd), in apartment order, over
    // d_abonenta. Throws std::invalid_argument for months below 1.
    static QString subscriberList(ChargingMode mode, int months);
    // Every subscriber, over d_abonenta1, without parameters.
    static QString wholeRegister(ChargingMode mode, int months);

    // " месяц", " месяца" or " месяцев", the word after the number of months.
    static QString monthsSuffix(int months);
    // The number followed by its word: "1 месяц", "3 месяца", "12 месяцев".
    static QString monthsText(int months);

private:
    static QString selectList(ChargingMode mode, int months, bool entranceList);
};

} // namespace model
