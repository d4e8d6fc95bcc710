// The statements of the notice prints, built on the charge quantities M and D.
#include "printing/core/notice_statements.h"

#include <stdexcept>

namespace printing {

namespace {

using model::ChargeStatements;
using model::ChargingMode;

// The spaces on both sides keep this part apart from the column list before it and the condition
// after it.
const QString kFrom = QStringLiteral(" from korvel.d_abonenta ");
const QString kAddressOrder = QStringLiteral(" order by city, street, n_dom, n_podezda, n_kvartiri");
const QString kApartmentOrder = QStringLiteral(" ORDER BY  d_abonenta.n_kvartiri ASC");

// The expression goes through numeric because round with a digit count takes numeric; it is then
// cast back to double. For "x" the result is cast(round(cast(x as numeric),2) as double
// precision).
QString rounded(const QString& expression) {
    return QStringLiteral("cast(round(cast(") + expression +
           QStringLiteral(" as numeric),2) as double precision)");
}

// The WHERE part of the print filter; `scope` narrows every branch (the entrance) or is empty.
// Charging "starts later" and "has started" are judged against the workstation's date, the one
// the debts are computed for (korvel.today()); a start on today counts as started.
QString filterCondition(const PrintFilter& f, const QString& scope) {
    // :t is the debt threshold, which the caller binds.
    const QString owes = QLatin1Char('(') + ChargeStatements::debt() + QStringLiteral(") > :t");
    // The scope is repeated at the head of every OR branch below, so each branch is narrowed and
    // none escapes the entrance.
    const QString s = scope.isEmpty() ? QString() : scope + QStringLiteral(" AND ");
    const QString later = QStringLiteral("data_zakld > korvel.today()");
    const QString started = QStringLiteral("data_zakld <= korvel.today()");
    // With %1 as the scope and %2 as the debt test, this branch passes a row when charging starts
    // later, or the debt exceeds :t, or the tariff is zero; the next branch drops the zero-tariff
    // case and requires a nonzero tariff in both of its parts.
    if (f.chargingStartsLater && f.zeroTariff)
        return QStringLiteral("where (%1%3) OR (%1%2) OR (%1znachenie=0)").arg(s, owes, later);
    if (f.chargingStartsLater)
        return QStringLiteral("where (%1%3 AND znachenie <> 0) OR (%1%2 AND znachenie <> 0)")
            .arg(s, owes, later);
    // Here %3 is "started", so a row needs charging started and the debt above :t; rows with a
    // zero tariff are taken whatever their debt.
    if (f.zeroTariff)
        return QStringLiteral("where (%1%3 AND %2) OR (%1znachenie=0)").arg(s, owes, started);
    return QStringLiteral("where (%1%3 AND %2 AND znachenie <> 0)").arg(s, owes, started);
}

// Only the rounded flag picks between the two families; Year and SelectedMonths are never chosen
// here.
NoticeFamily familyFor(bool roundedDebt) {
    return roundedDebt ? NoticeFamily::Rounded : NoticeFamily::Plain;
}

} // namespace

// The same name is quoted in thresholdMessage, so the message names the setting as the user sees
// it.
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

// The period is M times the months: with months 3 it is (M*3). For Plain and Rounded in advance,
// xxx is D and kopl is round(D + (M*3)); otherwise xxx is D - (M*3) and kopl is round(D). Rounded
// also rounds xxx. Year adds a koplsh of round(D + M*12). SelectedMonths charges only the period
// in kopl and leaves xxx as D unrounded.
QString NoticeStatements::columns(NoticeFamily family, ChargingMode mode, int months) {
    if (months < 1)
        throw std::invalid_argument("months per notice must be at least 1");
    const QString m = ChargeStatements::monthlyCharge();
    const QString d = QLatin1Char('(') + ChargeStatements::debt() + QLatin1Char(')');
    const QString period =
        QLatin1Char('(') + m + QLatin1Char('*') + QString::number(months) + QLatin1Char(')');
    QString xxx, kopl, koplsh;
    switch (family) {
    case NoticeFamily::Rounded:
    case NoticeFamily::Plain: {
        const QString debtSoFar = mode == ChargingMode::InAdvance ? d : d + QStringLiteral(" - ") + period;
        xxx = family == NoticeFamily::Rounded ? rounded(debtSoFar) : debtSoFar;
        kopl = rounded(mode == ChargingMode::InAdvance ? d + QStringLiteral(" + ") + period : d);
        koplsh = kopl + QStringLiteral(" + 1000000000");
        break;
    }
    case NoticeFamily::Year:
        xxx = rounded(d);
        kopl = rounded(d + QStringLiteral(" + ") + period);
        koplsh = rounded(d + QStringLiteral(" + (") + m + QStringLiteral("*12)"));
        break;
    case NoticeFamily::SelectedMonths:
        xxx = d;
        kopl = rounded(period);
        koplsh = kopl + QStringLiteral(" + 1000000000");
        break;
    }
    return QStringLiteral("select *, ") + period + QStringLiteral(" as some_value, ") + xxx +
           QStringLiteral(" as xxx, ") + kopl + QStringLiteral(" as kopl, ") + koplsh +
           QStringLiteral(" as koplsh, (summa+summa2) as ssumma");
}

// Uses the Rounded family; the caller binds :id_podezd, and rows come in apartment order.
QString NoticeStatements::entrance(ChargingMode mode, int months) {
    return columns(NoticeFamily::Rounded, mode, months) + kFrom +
           QStringLiteral("where id_podezd=:id_podezd") + kApartmentOrder;
}

// Uses the Plain family and limits every filter branch to :id_podezd.
QString NoticeStatements::filteredEntrance(ChargingMode mode, int months, const PrintFilter& filter) {
    return columns(NoticeFamily::Plain, mode, months) + kFrom +
           filterCondition(filter, QStringLiteral("id_podezd=:id_podezd")) + kApartmentOrder;
}

// familyFor(false) is Plain, and there is no WHERE part, so every subscriber is listed in address
// order.
QString NoticeStatements::wholeRegister(ChargingMode mode, int months) {
    return columns(familyFor(false), mode, months) + kFrom + kAddressOrder;
}

QString NoticeStatements::filteredRegister(ChargingMode mode, int months, const PrintFilter& filter) {
    return columns(NoticeFamily::Plain, mode, months) + kFrom + filterCondition(filter, QString()) +
           kAddressOrder;
}

// The caller binds :id_gorod.
QString NoticeStatements::city(ChargingMode mode, int months) {
    return columns(NoticeFamily::Plain, mode, months) + kFrom + QStringLiteral("where id_gorod=:id_gorod") +
           kAddressOrder;
}

// :ids is bound as a bigint array; ordering by array_position returns the rows in the order the
// ids were given, not in address order.
QString NoticeStatements::selected(ChargingMode mode, int months) {
    return columns(NoticeFamily::Rounded, mode, months) + kFrom +
           QStringLiteral("where id_abonenta = any(cast(:ids as bigint[])) "
                          "order by array_position(cast(:ids as bigint[]), id_abonenta)");
}

// Always charges in advance over the ticked months, so zero ticked months throws from columns.
QString NoticeStatements::selectedMonths(int monthsTicked) {
    return columns(NoticeFamily::SelectedMonths, ChargingMode::InAdvance, monthsTicked) + kFrom +
           QStringLiteral("where id_abonenta = any(cast(:ids as bigint[])) "
                          "order by array_position(cast(:ids as bigint[]), id_abonenta)");
}

// No filter; the whole register goes out in address order, with koplsh set to a full twelve months
// of charge.
QString NoticeStatements::year(int months) {
    return columns(NoticeFamily::Year, ChargingMode::InAdvance, months) + kFrom + kAddressOrder;
}

} // namespace printing
