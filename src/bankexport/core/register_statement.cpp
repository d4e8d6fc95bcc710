// The register statement over the charge quantities.
#include "bankexport/core/register_statement.h"

namespace bankexport {

QString registerStatement(billing::ChargingMode mode, int months, bool cityFilter) {
    // Only the columns a register line is made of: the whole register sent with every column of
    // the subscriber view took the server and the client twice as long.
    QString s =
        QStringLiteral("select d_abonenta.id_abonenta, d_abonenta.fio, d_abonenta.city, d_abonenta.street, "
                       "d_abonenta.n_dom_s_literoy, d_abonenta.korpus, d_abonenta.nlk, "
                       "d_abonenta.znachenie, c.prior_debt as xxx, c.amount_due as kopl") +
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
