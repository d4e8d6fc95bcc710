// The register statement over the charge quantities.
#include "bankexport/core/register_statement.h"

namespace bankexport {

QString registerStatement(billing::ChargingMode mode, int months, bool cityFilter) {
    // The entrances ranked once by their address (city, street, house, house letter, block,
    // entrance: a few thousand rows), so that the register's rows are sorted by one integer and the
    // apartment instead of comparing the address texts of every subscriber. Equal addresses share a
    // rank, so the order is that of the address columns themselves; the row without an entrance
    // ranks an empty address, where a subscriber without an entrance sorts.
    QString s = QStringLiteral(
        "with e as (select x.id_podezd, rank() over (order by x.city, x.street, x.n_dom, x.litera_doma, "
        "x.korpus, x.n_podezda) as adres_order from (select p.id_podezd, g.city, s.street, p.n_dom, "
        "p.litera_doma, p.korpus, p.n_podezda from korvel.podezd p "
        "left join korvel.street s on s.id_street = p.id_street "
        "left join korvel.gorod g on g.id_gorod = s.id_gorod "
        "union all select null, null, null, null, null, null, null) x) ");
    // Only the columns a register line is made of: the whole register sent with every column of
    // the subscriber view took the server and the client twice as long.
    s += QStringLiteral("select d_abonenta.id_abonenta, d_abonenta.fio, d_abonenta.city, d_abonenta.street, "
                        "d_abonenta.n_dom_s_literoy, d_abonenta.korpus, d_abonenta.nlk, "
                        "d_abonenta.znachenie, c.prior_debt as xxx, c.amount_due as kopl") +
         billing::ChargeStatements::from(mode, months) +
         QStringLiteral(" left join e on e.id_podezd = d_abonenta.id_podezd");
    if (cityFilter)
        s += QStringLiteral(" where id_gorod=:id_gorod");
    s += QStringLiteral(
        " ORDER BY coalesce(e.adres_order, (select n.adres_order from e n where n.id_podezd is null)) ASC, "
        "n_kvartiri ASC, n_kvartiri_liter ASC, id_abonenta ASC");
    return s;
}

QString companyInnStatement() {
    return QStringLiteral("select inn from korvel.dann order by id ASC limit 1");
}

} // namespace bankexport
