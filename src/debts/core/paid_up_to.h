// "Оплачено по": the date up to which a subscriber's payments reach, from the debt and the fee.
#pragma once

#include "billing/charge_statements.h"
#include "platform/money/money.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace db {
class Session;
}

namespace debts {

// What the debt status window says besides the date.
enum class PaidUpToNotice {
    None,
    ZeroTariff, // the fee is 0: no date
    Debtor,     // the subscriber owes: the date lies before the charging start (or today)
};

struct PaidUpTo {
    QDate date; // invalid when the fee is 0
    PaidUpToNotice notice = PaidUpToNotice::None;
};

// The quotient num / den rounded to the nearest whole number, halves to the even one
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). den must not be 0.
qint64 divideRoundingHalfEven(qint64 num, qint64 den);

// From the monthly fee after the benefit and the debt (negative: paid ahead), both to the
// kopeck as the window shows them: B is the charging start when it lies after today, else
// today; a debt of k fees moves B back k calendar months, a credit of k fees forward, with k
// rounded half to even. A month shorter than B's day ends on its last day (31 January plus one
// month is 28 or 29 February).
PaidUpTo paidUpTo(money::Money fee, money::Money debt, const QDate& chargingStart, const QDate& today);

// One subscriber's debt status as the status statement reads it, to the kopeck.
struct DebtStatus {
    QString fio;
    money::Money fee;    // some_value: one month's fee after the benefit (0 without a tariff)
    money::Money debt;   // xxx
    QDate chargingStart; // data_zakld

    // Amounts as the statement's columns read (Result::money); NULL counts as 0 (a subscriber
    // without a tariff has no fee: as good as a fee of 0).
    static DebtStatus fromValues(const QString& fio, std::optional<money::Money> fee,
                                 std::optional<money::Money> debt, const QDate& chargingStart);
    PaidUpTo paidUpTo(const QDate& today) const { return debts::paidUpTo(fee, debt, chargingStart, today); }
};

// Reads the status of the account for the charging mode and months per notice; nothing when no
// subscriber has the account. Throws db::Error.
std::optional<DebtStatus> readDebtStatus(db::Session& session, qint64 account, billing::ChargingMode mode,
                                         int months);

// The message of a notice with its caption "Внимание"; empty for None.
QString paidUpToMessage(PaidUpToNotice notice);

} // namespace debts
