// The register statement over the charge quantities.
#include "bankexport/core/register_statement.h"

namespace bankexport {

QString registerStatement(billing::ChargingMode mode, int months, bool cityFilter) {
    QString s = QStringLiteral("select d_abonenta.*, c.period_charge as some_value, c.prior_debt as xxx, "
                               "c.amount_due as kopl, c.paid as ssumma") +
                billing::ChargeStatements::from(mode, months);
    if (cityFilter)
        s += QStringLiteral(" where id_gorod=:id_gorod");
    s += QStringLiteral(
        " ORDER BY city ASC, street ASC, n_dom ASC, litera_doma ASC, korpus ASC, n_podezda ASC, "
        "n_kvartiri ASC, n_kvartiri_liter ASC, id_abonenta ASC");
    return s;
}

QString companyInnStatement() {
    return QStringLiteral("select inn from korvel.dann order by id ASC limit 1");
}

} // namespace bankexport
