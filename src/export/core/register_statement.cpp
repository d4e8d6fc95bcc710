// The register statement, built on the shared texts of the monthly charge and the debt.
#include "export/core/register_statement.h"

#include <stdexcept>

namespace bankexport {

QString registerStatement(model::ChargingMode mode, int months, bool cityFilter) {
    // The period is the monthly charge times months; with months 3 it reads "(m*3)".
    if (months < 1)
        throw std::invalid_argument("months per notice must be at least 1");
    const QString m = model::ChargeStatements::monthlyCharge();
    const QString debt = model::ChargeStatements::debt();
    const QString period =
        QLatin1Char('(') + m + QLatin1Char('*') + QString::number(months) + QLatin1Char(')');
    QString s = QStringLiteral("select *, ") + period + QStringLiteral(" as some_value, ");
    // In arrears, xxx is the debt less the period and kopl is the debt. In advance, xxx is the
    // debt and kopl is the debt plus the period.
    if (mode == model::ChargingMode::InArrears)
        s += debt + QStringLiteral(" - ") + period + QStringLiteral(" as xxx, (") + debt +
             QStringLiteral(") as kopl, ");
    else
        s += debt + QStringLiteral("  as xxx, (") + debt + QStringLiteral(")+ ") + period +
             QStringLiteral(" as kopl, ");
    s += QStringLiteral("(summa+summa2) as ssumma from korvel.d_abonenta ");
    // With cityFilter the caller must bind :id_gorod.
    if (cityFilter)
        s += QStringLiteral("where id_gorod=:id_gorod ");
    // Sorting by the address parts and then the subscriber id gives a fixed line order.
    s += QStringLiteral(
        "ORDER BY city ASC, street ASC, n_dom ASC, litera_doma ASC, korpus ASC, n_podezda ASC, "
        "n_kvartiri ASC, n_kvartiri_liter ASC, id_abonenta ASC");
    return s;
}

QString companyInnStatement() {
    // Takes the INN of the row with the lowest id.
    return QStringLiteral("select inn from korvel.dann order by id ASC limit 1");
}

} // namespace bankexport
