// The statements of the debtors list and of one subscriber's debt status.
#pragma once

#include "billing/charge_statements.h"
#include "platform/db/params.h"
#include "platform/money/money.h"

#include <QString>
#include <optional>

namespace debts {

// A statement of the debtors list with the values it binds.
struct DebtorQuery {
    QString sql;
    db::Params params;
};

// Every list statement reads korvel.d_dolg1, whose xxx is the debt owed today to the kopeck,
// with the paid total ssumma and xxxx (the debt plus 1000000000, the amount field of the payment
// barcode), in account order. Typed values are bound, never spliced.
class DebtorStatements {
public:
    // The list over a condition; a choice made in the window ends with " ;".
    static QString list(const QString& condition, bool choice);

    // Everybody who owes: the list as the window opens.
    static QString owing();
    // Those who owe in the city named :city, on the streets named :street, in the entrance
    // :id_podezd.
    static QString ofCity();
    static QString ofStreet();
    static QString ofEntrance();
    // Those who owe more than the minimum (bound as :min_debt).
    static DebtorQuery aboveMinimum(money::Money minimum);
    // Those who owe, or owe more than the minimum when one is given, optionally in the city
    // named :city.
    static DebtorQuery filtered(const std::optional<money::Money>& minimum,
                                const std::optional<QString>& city);
    // The same debtors with only what the command line prints of them (account, name, address
    // and xxx): a list of the whole register sent without the columns nobody reads is half the
    // server's and the client's work.
    static DebtorQuery printed(const std::optional<money::Money>& minimum,
                               const std::optional<QString>& city);

    // The name of the city with the id :id_gorod.
    static const QString kCityName;

    // One subscriber's debt status (:id_abonenta): some_value is the fee of one month after the
    // benefit, xxx the debt (without the N months just past when charging in arrears), kopl
    // what a notice asks for. Throws std::invalid_argument for months below 1.
    static QString debtStatus(billing::ChargingMode mode, int months);
};

// The minimum debt as typed: digits with a comma or a point, at most two decimals ("500",
// "1,5"). Empty for an empty text or one that is not an amount.
std::optional<money::Money> parseMinimumDebt(const QString& text);
// What the window says when the minimum debt is empty or not an amount.
QString minimumDebtMessage();

} // namespace debts
