// Statements of the disconnected apartments list DisconnectedWindow and the subscriber list
// SubscriberListWindow.
#pragma once

#include "billing/charge_statements.h"

#include <QString>

namespace lists {

// The disconnected apartments with xxx, the debt owed today; the filter keeps those whose
// overpayment (negative debt) is at least :pereplata roubles, bound as a number.
struct DisconnectedStatements {
    static inline const QString kColumns =
        QStringLiteral("select d_abonenta.*, c.debt as xxx") +
        billing::ChargeStatements::from(billing::ChargingMode::InAdvance, 1);
    static inline const QString kAll = kColumns + QStringLiteral(" where otkl=true");
    static inline const QString kOverpaymentAtLeast =
        kColumns + QStringLiteral(" where otkl=true AND -c.debt >= :pereplata");
};

// Every subscriber of the register: the first list, all of them again after an empty filter,
// and those whose tariff value equals :znachenie, bound as a number. Whichever way it is opened,
// xxx is the debt owed today, some_value one month's charge and kopl the debt with it.
//
// The lists are in address order (city, street, house, block where named, entrance, apartment).
// Each entrance keeps its place in that order (korvel.podezd.adres_rank, and
// adres_rank_bez_korpusa for the order without the block, kept by the database whenever an
// entrance, a street or a city changes), so the order is read, not worked out: the entrances from
// the index on their place, each entrance's subscribers from the index on its apartments (with
// the subscribers of no entrance last), joined to their columns and charges one by one. A list
// read through a cursor gives its first screen without sorting the whole register, and the rows
// come in exactly the order an ORDER BY over the address columns gives.
struct SubscriberListStatements {
    static QString inAddressOrder(const QString& placeColumn, const QString& condition) {
        return QStringLiteral(
                   "select d_abonenta.*, c.period_charge as some_value, c.debt as xxx, c.amount_due as "
                   "kopl, c.barcode_amount as koplsh, c.paid as ssumma from (select p.") +
               placeColumn +
               QStringLiteral(
                   " as place, p.id_podezd from korvel.podezd p union all select null, null) e cross join "
                   "lateral (select a.id_abonenta, a.n_kvartiri from korvel.abonenti a where a.id_podezd = "
                   "e.id_podezd union all select a.id_abonenta, a.n_kvartiri from korvel.abonenti a where "
                   "e.id_podezd is null and a.id_podezd is null) k join korvel.d_abonenta on "
                   "d_abonenta.id_abonenta = k.id_abonenta cross join lateral "
                   "korvel.charge(d_abonenta, 1, false) c") +
               condition + QStringLiteral(" order by e.place, k.n_kvartiri");
    }
    static inline const QString kInitial = inAddressOrder(QStringLiteral("adres_rank"), QString());
    static inline const QString kAll = inAddressOrder(QStringLiteral("adres_rank_bez_korpusa"), QString());
    static inline const QString kTariffValue = inAddressOrder(
        QStringLiteral("adres_rank_bez_korpusa"), QStringLiteral(" where znachenie  = :znachenie"));
};

} // namespace lists
