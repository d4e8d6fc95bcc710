// What the growth and overview benchmarks share: the machine's load, printed beside every
// measurement (the benchmarks share two cores with builds), and the overview's physical floor.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdlib>

namespace bench {

// The load average of the last minute, "12.3"; "?" where the system does not tell it.
inline QString loadAverage() {
    double load[1] = {0.0};
    if (getloadavg(load, 1) != 1)
        return QStringLiteral("?");
    return QString::number(load[0], 'f', 1);
}

// The reading the overview's figures cannot do without, as a psql script with the variables
// :since and :until (the first day of the oldest month and of the month after the current one):
// the archived payments' month × place totals, the register's payments of those months, and one
// pass over the subscribers' rows with every column the debts and charges are computed from.
inline QByteArray overviewFloorScript() {
    return "select month, place, sum(total) from korvel.archived_payment_totals where month >= :since "
           "and month < :until group by 1, 2;\n"
           "select date_trunc('month', data_platega), prizn, sum(summa_platega) from korvel.oplata "
           "where data_platega >= :since and data_platega < :until group by 1, 2;\n"
           "select count(*), sum(summa), sum(dolg), sum(summa2), max(data_zakld), max(d_otkl), "
           "bool_or(otkl), "
           "max(data_otkl), max(id_tarifa), max(id_lgoti), max(id_podezd) from korvel.abonenti;\n";
}

} // namespace bench
