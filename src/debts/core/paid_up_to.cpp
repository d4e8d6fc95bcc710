// "Оплачено по": the date up to which a subscriber's payments reach.
#include "debts/core/paid_up_to.h"

#include "debts/core/debt_statements.h"
#include "platform/db/session.h"

#include <algorithm>
#include <stdexcept>

namespace debts {

qint64 divideRoundingHalfEven(qint64 num, qint64 den) {
    if (den == 0)
        throw std::invalid_argument("division by zero");
    // The sign is worked out apart and the division done on magnitudes, so the remainder is never
    // negative and one half test serves both signs: -5 / 2 gives n 5, d 2, q 2, r 1, a half with q
    // even, so -2.
    const bool negative = (num < 0) != (den < 0);
    const quint64 n = num < 0 ? quint64(-num) : quint64(num);
    const quint64 d = den < 0 ? quint64(-den) : quint64(den);
    quint64 q = n / d;
    const quint64 r = n % d;
    // A remainder above half rounds up; an exact half rounds up only an odd quotient: 7 / 2 gives
    // q 3, r 1, 2r == d, q odd, so 4; 5 / 2 keeps 2.
    if (2 * r > d || (2 * r == d && q % 2 == 1))
        ++q;
    return negative ? -qint64(q) : qint64(q);
}

PaidUpTo paidUpTo(money::Money fee, money::Money debt, const QDate& chargingStart, const QDate& today) {
    if (fee.isZero())
        return {QDate(), PaidUpToNotice::ZeroTariff};
    // An invalid charging start, or one not after today, leaves today as the base.
    const QDate base = chargingStart.isValid() && chargingStart > today ? chargingStart : today;
    // QDate::addMonths keeps the day, or takes the last day of a shorter month.
    // Beyond ten thousand years QDate has no dates anyway.
    const qint64 months =
        std::clamp<qint64>(divideRoundingHalfEven(debt.kopecks(), fee.kopecks()), -120000, 120000);
    // Negative debt makes months negative, so -months moves the date forward: fee 300.00, debt
    // -900.00 gives months -3 and the base plus three months.
    if (debt.isNegative())
        return {base.addMonths(int(-months)), PaidUpToNotice::None};
    // A debt of 450.00 on a fee of 300.00 gives 45000 / 30000, q 1 with an exact half and q odd,
    // so 2 months back and the Debtor notice.
    if (!debt.isZero())
        return {base.addMonths(int(-months)), PaidUpToNotice::Debtor};
    // No debt: the base itself, with no notice.
    return {base, PaidUpToNotice::None};
}

DebtStatus DebtStatus::fromValues(const QString& fio, std::optional<money::Money> fee,
                                  std::optional<money::Money> debt, const QDate& chargingStart) {
    DebtStatus s;
    s.fio = fio;
    s.fee = fee.value_or(money::Money());
    s.debt = debt.value_or(money::Money());
    s.chargingStart = chargingStart;
    return s;
}

DebtStatus DebtStatus::fromRow(const std::function<QVariant(const QString&)>& value,
                               const std::function<std::optional<money::Money>(const QString&)>& money,
                               billing::ChargingMode mode, int months) {
    DebtStatus s = fromValues(value(QStringLiteral("fio")).toString(), money(QStringLiteral("some_value")),
                              money(QStringLiteral("xxx")), value(QStringLiteral("data_zakld")).toDate());
    if (value(QStringLiteral("no_tariff")).toBool())
        s.missing = QStringLiteral("нет тарифа");
    else if (value(QStringLiteral("no_benefit")).toBool())
        s.missing = QStringLiteral("нет льготы");
    s.monthsCharged = value(QStringLiteral("months_charged")).toInt();
    // Only in arrears are months taken off the debt; in advance billedMonths stays 0, so shownDebt
    // and paidUpTo never hold anything back.
    s.billedMonths = mode == billing::ChargingMode::InArrears ? months : 0;
    // In arrears the whole debt is the kopl column, read as 0 when it is NULL; in advance it is
    // the same xxx as debt.
    s.wholeDebt = mode == billing::ChargingMode::InArrears
                      ? money(QStringLiteral("kopl")).value_or(money::Money())
                      : s.debt;
    return s;
}

money::Money DebtStatus::shownDebt() const {
    // Example: in arrears with 3 months per notice and 2 months charged, 2 < 3, so wholeDebt is
    // shown instead of xxx.
    return monthsCharged < billedMonths ? wholeDebt : debt;
}

PaidUpTo DebtStatus::paidUpTo(const QDate& today) const {
    // The text is matched against the one fromRow sets, so the two strings must stay the same; no
    // tariff is checked first, as in fromRow.
    if (missing == QStringLiteral("нет тарифа"))
        return {QDate(), PaidUpToNotice::NoTariff};
    if (!missing.isEmpty())
        return {QDate(), PaidUpToNotice::NoBenefit};
    const PaidUpTo paid = debts::paidUpTo(fee, debt, chargingStart, today);
    // Before the billed months are charged the date is dropped but the notice, such as Debtor, is
    // still returned.
    if (paid.date.isValid() && monthsCharged < billedMonths)
        return {QDate(), paid.notice};
    return paid;
}

std::optional<DebtStatus> readDebtStatus(db::Session& session, qint64 account, billing::ChargingMode mode,
                                         int months) {
    const db::Result r =
        session.read(DebtorStatements::debtStatus(mode, months), {{QStringLiteral("id_abonenta"), account}});
    // No row means no subscriber has the account.
    if (r.rowCount() == 0)
        return std::nullopt;
    // Both readers capture r by reference and read row 0; r outlives the call, since fromRow
    // copies what it needs.
    return DebtStatus::fromRow([&](const QString& column) { return r.value(0, column); },
                               [&](const QString& column) { return r.money(0, r.columnIndex(column)); }, mode,
                               months);
}

QString paidUpToMessage(PaidUpToNotice notice) {
    switch (notice) {
    case PaidUpToNotice::ZeroTariff:
        return QStringLiteral("Тариф равен нулю");
    case PaidUpToNotice::Debtor:
        return QStringLiteral("Абонент является должником");
    case PaidUpToNotice::NoTariff:
        return QStringLiteral("Долг не начисляется: нет тарифа");
    case PaidUpToNotice::NoBenefit:
        return QStringLiteral("Долг не начисляется: нет льготы");
    case PaidUpToNotice::None:
        break;
    }
    return QString();
}

} // namespace debts
