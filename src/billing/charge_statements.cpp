// The charge quantities joined into statements, for a charging mode and N months.
#include "billing/charge_statements.h"

#include <stdexcept>

namespace billing {

QString ChargeStatements::from(ChargingMode mode, int months) {
    // The check runs before any text is built, so a count below 1 never reaches korvel.charge();
    // %1 takes the count as digits and %2 is the SQL literal true only for InArrears.
    if (months < 1)
        throw std::invalid_argument("months per notice must be at least 1");
    return QStringLiteral(" from korvel.d_abonenta cross join lateral korvel.charge(d_abonenta, %1, %2) c")
        .arg(QString::number(months),
             mode == ChargingMode::InArrears ? QStringLiteral("true") : QStringLiteral("false"));
}

QString ChargeStatements::noticeColumns() {
    return QStringLiteral("select d_abonenta.*, c.period_charge as some_value, c.prior_debt as xxx, "
                          "c.amount_due as kopl, c.barcode_amount as koplsh, c.paid as ssumma");
}

QString ChargeStatements::subscriberList(ChargingMode mode, int months) {
    // The statement keeps the :id_podezd placeholder unbound; the caller binds the entrance before
    // running it.
    return noticeColumns() + from(mode, months) +
           QStringLiteral(" where id_podezd=:id_podezd ORDER BY d_abonenta.n_kvartiri ASC");
}

QString ChargeStatements::allSubscribers(ChargingMode mode, int months) {
    return noticeColumns() + from(mode, months) + QStringLiteral(" ORDER BY d_abonenta.n_kvartiri ASC");
}

QString ChargeStatements::monthsSuffix(int months) {
    // Worked example: 21 gives last 1 and lastTwo 21, so " месяц"; 11 fails the first test and 13
    // the second, both ending as " месяцев"; 3 and 24 give " месяца".
    const int lastTwo = months % 100, last = months % 10;
    if (last == 1 && lastTwo != 11)
        return QStringLiteral(" месяц");
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return QStringLiteral(" месяца");
    return QStringLiteral(" месяцев");
}

QString ChargeStatements::monthsText(int months) {
    return QString::number(months) + monthsSuffix(months);
}

} // namespace billing
