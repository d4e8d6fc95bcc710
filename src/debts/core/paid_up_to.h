// "Оплачено по": the date up to which a subscriber's payments reach, from the debt and the fee.
#pragma once

#include "billing/charge_statements.h"
#include "platform/money/money.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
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
    NoTariff,   // the subscriber has no tariff: no debt, no date
    NoBenefit,  // the subscriber's benefit row is missing: no debt, no date
};

struct PaidUpTo {
    QDate date; // invalid when the fee is 0, without a tariff or benefit, or before any charge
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
    money::Money fee;       // some_value: one month's fee after the benefit (0 without a tariff)
    money::Money debt;      // xxx
    money::Money wholeDebt; // D, every month charged so far (xxx in advance, kopl in arrears)
    QDate chargingStart;    // data_zakld
    // "нет тарифа" or "нет льготы" when the subscriber's row has none: fee and debt are not had.
    QString missing;
    int monthsCharged = 0; // whole months charged since the charging start
    int billedMonths = 0;  // in arrears, the months a notice bills (taken off the debt); else 0

    // Amounts as the statement's columns read (Result::money); NULL counts as 0 (a subscriber
    // without a tariff has no fee: as good as a fee of 0).
    static DebtStatus fromValues(const QString& fio, std::optional<money::Money> fee,
                                 std::optional<money::Money> debt, const QDate& chargingStart);
    // The status from a row of DebtorStatements::debtStatus() (value(column) reads a column).
    static DebtStatus fromRow(const std::function<QVariant(const QString&)>& value,
                              const std::function<std::optional<money::Money>(const QString&)>& money,
                              billing::ChargingMode mode, int months);
    // The paid-up-to date the debt status window, korvelctl paid-up-to and the account statement
    // all show: none without a tariff or benefit, and none in arrears before the months a notice
    // bills have been charged (the debt shown would take off charges never made).
    PaidUpTo paidUpTo(const QDate& today) const;
    // The debt the debt status window shows beside "Долг": the debt less the months a notice
    // bills (xxx) once that many have been charged, as the account statement lists it; before,
    // the whole debt, since taking off months never charged would show less than is owed.
    money::Money shownDebt() const;
};

// Reads the status of the account for the charging mode and months per notice; nothing when no
// subscriber has the account. Throws db::Error.
std::optional<DebtStatus> readDebtStatus(db::Session& session, qint64 account, billing::ChargingMode mode,
                                         int months);

// The message of a notice with its caption "Внимание"; empty for None.
QString paidUpToMessage(PaidUpToNotice notice);

} // namespace debts
