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
    const bool negative = (num < 0) != (den < 0);
    const quint64 n = num < 0 ? quint64(-num) : quint64(num);
    const quint64 d = den < 0 ? quint64(-den) : quint64(den);
    quint64 q = n / d;
    const quint64 r = n % d;
    if (2 * r > d || (2 * r == d && q % 2 == 1))
        ++q;
    return negative ? -qint64(q) : qint64(q);
}

PaidUpTo paidUpTo(money::Money fee, money::Money debt, const QDate& chargingStart, const QDate& today) {
    if (fee.isZero())
        return {QDate(), PaidUpToNotice::ZeroTariff};
    const QDate base = chargingStart.isValid() && chargingStart > today ? chargingStart : today;
    // QDate::addMonths keeps the day, or takes the last day of a shorter month.
    // Beyond ten thousand years QDate has no dates anyway.
    const qint64 months =
        std::clamp<qint64>(divideRoundingHalfEven(debt.kopecks(), fee.kopecks()), -120000, 120000);
    if (debt.isNegative())
        return {base.addMonths(int(-months)), PaidUpToNotice::None};
    if (!debt.isZero())
        return {base.addMonths(int(-months)), PaidUpToNotice::Debtor};
    return {base, PaidUpToNotice::None};
}

DebtStatus DebtStatus::fromValues(const QString& fio, std::optional<money::Money> fee,
                                  std::optional<money::Money> debt, const QDate& chargingStart) {
    return {fio, fee.value_or(money::Money()), debt.value_or(money::Money()), chargingStart};
}

std::optional<DebtStatus> readDebtStatus(db::Session& session, qint64 account, billing::ChargingMode mode,
                                         int months) {
    const db::Result r =
        session.read(DebtorStatements::debtStatus(mode, months), {{QStringLiteral("id_abonenta"), account}});
    if (r.rowCount() == 0)
        return std::nullopt;
    return DebtStatus::fromValues(
        r.value(0, QStringLiteral("fio")).toString(), r.money(0, r.columnIndex(QStringLiteral("some_value"))),
        r.money(0, r.columnIndex(QStringLiteral("xxx"))), r.value(0, QStringLiteral("data_zakld")).toDate());
}

QString paidUpToMessage(PaidUpToNotice notice) {
    switch (notice) {
    case PaidUpToNotice::ZeroTariff:
        return QStringLiteral("Тариф равен нулю");
    case PaidUpToNotice::Debtor:
        return QStringLiteral("Абонент является должником");
    case PaidUpToNotice::None:
        break;
    }
    return QString();
}

} // namespace debts
