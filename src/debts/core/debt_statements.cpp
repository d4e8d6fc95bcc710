// The statements of the debtors list and of one subscriber's debt status.
#include "debts/core/debt_statements.h"

namespace debts {

const QString DebtorStatements::kCityName =
    QStringLiteral("select city from korvel.gorod where id_gorod=:id_gorod");

QString DebtorStatements::list(const QString& condition, bool choice) {
    return QStringLiteral("select *, (summa+summa2) as ssumma, (xxx+1000000000) as xxxx from korvel.d_dolg1 "
                          "where ") +
           condition + QStringLiteral(" ORDER BY korvel.d_dolg1.id_abonenta ASC") +
           (choice ? QStringLiteral(" ;") : QString());
}

QString DebtorStatements::owing() {
    // The current debt xxx, as every choice of the window uses it; the debt brought forward
    // (dolg) says nothing about what is owed today.
    return list(QStringLiteral("xxx > 0"), false);
}

QString DebtorStatements::ofCity() {
    return list(QStringLiteral("xxx > 0 and city=:city"), true);
}

QString DebtorStatements::ofStreet() {
    return list(QStringLiteral("xxx > 0 and street=:street"), true);
}

QString DebtorStatements::ofEntrance() {
    return list(QStringLiteral("xxx > 0 and id_podezd=:id_podezd"), true);
}

DebtorQuery DebtorStatements::aboveMinimum(money::Money minimum) {
    // Bound as text, so the server compares it with the numeric debt exactly.
    return {list(QStringLiteral("xxx > :min_debt"), true),
            db::Params{{QStringLiteral("min_debt"), minimum.toFileString()}}};
}

namespace {

// The condition of a debtor over the minimum and the city, with its bound values.
DebtorQuery debtorsOver(const std::optional<money::Money>& minimum, const std::optional<QString>& city) {
    DebtorQuery q;
    q.sql = QStringLiteral("xxx > 0");
    if (minimum) {
        q.sql = QStringLiteral("xxx > :min_debt");
        q.params.insert(QStringLiteral("min_debt"), minimum->toFileString());
    }
    if (city) {
        q.sql += QStringLiteral(" and city=:city");
        q.params.insert(QStringLiteral("city"), *city);
    }
    return q;
}

} // namespace

DebtorQuery DebtorStatements::filtered(const std::optional<money::Money>& minimum,
                                       const std::optional<QString>& city) {
    DebtorQuery q = debtorsOver(minimum, city);
    q.sql = list(q.sql, false);
    return q;
}

DebtorQuery DebtorStatements::printed(const std::optional<money::Money>& minimum,
                                      const std::optional<QString>& city) {
    DebtorQuery q = debtorsOver(minimum, city);
    q.sql = QStringLiteral("select id_abonenta, fio, city, street, n_dom_s_literoy, korpus, nlk, xxx "
                           "from korvel.d_dolg1 where ") +
            q.sql + QStringLiteral(" ORDER BY korvel.d_dolg1.id_abonenta ASC");
    return q;
}

QString DebtorStatements::debtStatus(billing::ChargingMode mode, int months) {
    // The fee of one month comes from a second join for one month.
    return QStringLiteral(
               "select d_abonenta.*, m.period_charge as some_value, c.prior_debt as xxx, "
               "c.amount_due as kopl, c.paid as ssumma, d_abonenta.znachenie is null as no_tariff, "
               "d_abonenta.znachl is null as no_benefit, "
               "korvel.whole_months(d_abonenta.data_zakld, korvel.today()) as months_charged") +
           billing::ChargeStatements::from(mode, months) +
           QStringLiteral(" cross join lateral korvel.charge(d_abonenta, 1, false) m where "
                          "id_abonenta=:id_abonenta");
}

std::optional<money::Money> parseMinimumDebt(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return money::Money::parse(text);
}

QString minimumDebtMessage() {
    return QStringLiteral("Введите значение фильтра ");
}

} // namespace debts
