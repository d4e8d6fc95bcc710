// What the growth and overview benchmarks share: the machine's load, printed beside every
// measurement (the benchmarks share two cores with builds), and the physical floors they share.
#pragma once

#include "platform/db/session.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdlib>

namespace bench {

// The load average of the last minute, "12.3"; "?" where the system does not tell it.
inline QString loadAverage() {
    double load[1] = {0.0};
    if (getloadavg(load, 1) != 1)
        return QStringLiteral("?");
    return QString::number(load[0], 'f', 1);
}

// The reading the overview's figures cannot do without, each statement with the parameters
// :since and :until (the first day of the oldest month and of the month after the current one):
// the archived payments' month × place totals, the register's payments of those months, and one
// pass over the subscribers' rows with every column the debts and charges are computed from.
inline QStringList overviewFloorStatements() {
    return {
        QStringLiteral("select month, place, sum(total) from korvel.archived_payment_totals "
                       "where month >= cast(:since as date) and month < cast(:until as date) group by 1, 2"),
        QStringLiteral(
            "select date_trunc('month', data_platega), prizn, sum(summa_platega) from korvel.oplata "
            "where data_platega >= cast(:since as date) and data_platega < cast(:until as date) "
            "group by 1, 2"),
        QStringLiteral("select count(*), sum(summa), sum(dolg), sum(summa2), max(data_zakld), max(d_otkl), "
                       "bool_or(otkl), max(data_otkl), max(id_tarifa), max(id_lgoti), max(id_podezd) "
                       "from korvel.abonenti")};
}

// The columns of every subscriber that the register's lists, the debtors and the bank export are
// computed from (balances, charging start, disconnection, tariff and benefit) with the address they
// print, in one pass: a physical floor of every answer over the whole register, whatever SQL of
// ours computes it.
inline QString subscriberColumnsFloor() {
    return QStringLiteral(
        "select a.id_abonenta, a.fio, g.city, s.street, p.n_dom, p.litera_doma, p.korpus, a.n_kvartiri, "
        "a.n_kvartiri_liter, a.summa, a.summa2, a.dolg, a.data_zakld, a.otkl, a.data_otkl, a.d_otkl, "
        "t.znachenie, l.znachl from korvel.abonenti a "
        "join korvel.podezd p on p.id_podezd = a.id_podezd "
        "join korvel.street s on s.id_street = p.id_street "
        "join korvel.gorod g on g.id_gorod = s.id_gorod "
        "left join korvel.tarifi t on t.id_tarifa = a.id_tarifa "
        "left join korvel.lgota l on l.id_lgoti = a.id_lgoti");
}

// Runs those statements on the session (the register's months from the day since to the day until).
inline void readOverviewFloor(db::Session& session, const QDate& since, const QDate& until) {
    const db::Params months{{QStringLiteral("since"), since}, {QStringLiteral("until"), until}};
    for (const QString& sql : overviewFloorStatements())
        session.read(sql, sql.contains(QLatin1String(":since")) ? months : db::Params{});
}

} // namespace bench
