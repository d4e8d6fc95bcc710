// The statements of the notice prints, over the charge quantities.
#include "notices/core/notice_statements.h"

#include <stdexcept>

namespace notices {

namespace {

using billing::ChargeStatements;
using billing::ChargingMode;

const QString kAddressOrder = QStringLiteral(" order by city, street, n_dom, n_podezda, n_kvartiri");
const QString kApartmentOrder = QStringLiteral(" ORDER BY  d_abonenta.n_kvartiri ASC");

// The WHERE part of the print filter; `scope` narrows every branch (the entrance) or is empty.
// Charging "starts later" and "has started" are judged against the workstation's date, the one
// the debts are computed for (korvel.today()); a start on today counts as started.
QString filterCondition(const PrintFilter& f, const QString& scope) {
    const QString owes = QStringLiteral("c.debt_exact > :t");
    const QString s = scope.isEmpty() ? QString() : scope + QStringLiteral(" AND ");
    const QString later = QStringLiteral("data_zakld > korvel.today()");
    const QString started = QStringLiteral("data_zakld <= korvel.today()");
    if (f.chargingStartsLater && f.zeroTariff)
        return QStringLiteral(" where (%1%3) OR (%1%2) OR (%1znachenie=0)").arg(s, owes, later);
    if (f.chargingStartsLater)
        return QStringLiteral(" where (%1%3 AND znachenie <> 0) OR (%1%2 AND znachenie <> 0)")
            .arg(s, owes, later);
    if (f.zeroTariff)
        return QStringLiteral(" where (%1%3 AND %2) OR (%1znachenie=0)").arg(s, owes, started);
    return QStringLiteral(" where (%1%3 AND %2 AND znachenie <> 0)").arg(s, owes, started);
}

} // namespace

QString thresholdSettingName() {
    return QStringLiteral("Печать абонентов с долгом больше");
}

std::optional<money::Money> parseThreshold(const QString& text) {
    return money::Money::parse(text);
}

QString thresholdMessage(const QString& text) {
    return QStringLiteral("Значение настройки \"%1\" не является числом: \"%2\"")
        .arg(thresholdSettingName(), text);
}

QString NoticeStatements::columns(NoticeFamily family, ChargingMode mode, int months) {
    switch (family) {
    case NoticeFamily::Period:
        break;
    case NoticeFamily::Year:
        // The year notice's own amount is the debt with a whole year's charge, in place of the
        // barcode amount; everything else as the period's notice. Its year half shows the debt
        // that amount adds the year to (xxx_god): in arrears the period's xxx leaves out the months
        // already charged, which the year's amount holds.
        return QStringLiteral("select d_abonenta.*, c.period_charge as some_value, c.prior_debt as xxx, "
                              "c.amount_due as kopl, y.amount_due as koplsh, y.prior_debt as xxx_god, "
                              "c.paid as ssumma") +
               ChargeStatements::from(mode, months) +
               QStringLiteral(" cross join lateral korvel.charge(d_abonenta, 12, false) y");
    case NoticeFamily::SelectedMonths:
        // Only the months ticked are asked for; the debt is shown beside them.
        return QStringLiteral("select d_abonenta.*, c.period_charge as some_value, c.debt as xxx, "
                              "c.period_charge as kopl, c.period_charge + 1000000000 as koplsh, c.paid as "
                              "ssumma") +
               ChargeStatements::from(ChargingMode::InAdvance, months);
    }
    return ChargeStatements::noticeColumns() + ChargeStatements::from(mode, months);
}

QString NoticeStatements::entrance(ChargingMode mode, int months) {
    return columns(NoticeFamily::Period, mode, months) + QStringLiteral(" where id_podezd=:id_podezd") +
           kApartmentOrder;
}

QString NoticeStatements::filteredEntrance(ChargingMode mode, int months, const PrintFilter& filter) {
    return columns(NoticeFamily::Period, mode, months) +
           filterCondition(filter, QStringLiteral("id_podezd=:id_podezd")) + kApartmentOrder;
}

QString NoticeStatements::wholeRegister(ChargingMode mode, int months) {
    return columns(NoticeFamily::Period, mode, months) + kAddressOrder;
}

QString NoticeStatements::filteredRegister(ChargingMode mode, int months, const PrintFilter& filter) {
    return columns(NoticeFamily::Period, mode, months) + filterCondition(filter, QString()) + kAddressOrder;
}

QString NoticeStatements::city(ChargingMode mode, int months) {
    return columns(NoticeFamily::Period, mode, months) + QStringLiteral(" where id_gorod=:id_gorod") +
           kAddressOrder;
}

QString NoticeStatements::selected(ChargingMode mode, int months) {
    return columns(NoticeFamily::Period, mode, months) +
           QStringLiteral(" where id_abonenta = any(cast(:ids as bigint[])) "
                          "order by array_position(cast(:ids as bigint[]), id_abonenta)");
}

QString NoticeStatements::selectedMonths(int monthsTicked) {
    return columns(NoticeFamily::SelectedMonths, ChargingMode::InAdvance, monthsTicked) +
           QStringLiteral(" where id_abonenta = any(cast(:ids as bigint[])) "
                          "order by array_position(cast(:ids as bigint[]), id_abonenta)");
}

QString NoticeStatements::year(ChargingMode mode, int months) {
    return columns(NoticeFamily::Year, mode, months) + kAddressOrder;
}

} // namespace notices
