// The charge and debt quantities as statements read them, and the main window's subscriber list.
#pragma once

#include <QString>

namespace billing {

// Whether a notice bills the months to come or the months just past.
enum class ChargingMode { InAdvance, InArrears };

// The quantities are defined once, in the database function korvel.charge() over a row of
// korvel.d_abonenta (monthly charge, the debt owed today, the charge of the period a notice
// covers, the debt before that period, the amount due, the barcode amount, everything paid).
// A statement joins it as "c" through from() and picks the columns it shows under the names
// grids, templates and barcodes read: some_value, xxx, kopl, koplsh, ssumma.
class ChargeStatements {
public:
    // " from korvel.d_abonenta cross join lateral korvel.charge(d_abonenta, N, mode) c": every
    // subscriber with its quantities for N months per notice in the charging mode. N is the
    // program's own number, spliced in. Throws std::invalid_argument for months below 1.
    static QString from(ChargingMode mode, int months);

    // "select d_abonenta.*" with the quantities a notice shows, over from():
    //   some_value  the charge of the N months a notice covers;
    //   xxx         the debt before them: the debt owed today in advance, less the N months'
    //               charge in arrears (that charge is part of today's debt then);
    //   kopl        the amount due, xxx + some_value;
    //   koplsh      kopl + 1000000000, the amount field of the payment barcode;
    //   ssumma      everything paid.
    static QString noticeColumns();

    // The main window's subscriber grid for the charging mode and N months: the subscribers
    // of one entrance (parameter :id_podezd) in apartment order, and every subscriber of the
    // register (while one chosen in another list is being edited). The columns mean the same
    // whichever way the grid is opened.
    static QString subscriberList(ChargingMode mode, int months);
    static QString allSubscribers(ChargingMode mode, int months);

    // " месяц", " месяца" or " месяцев", the word after the number of months.
    static QString monthsSuffix(int months);
    // The number followed by its word: "1 месяц", "3 месяца", "12 месяцев".
    static QString monthsText(int months);
};

} // namespace billing
