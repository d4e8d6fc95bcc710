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
// The order is worked out before any subscriber's columns are: the entrances are ranked by their
// address (a few thousand rows, compared as text), the subscribers sorted by that rank and their
// apartment (numbers), and only then joined to their columns and charges, one by one, in that
// order. So a list read through a cursor gives its first screen without computing the whole
// register, and the rows come in exactly the order an ORDER BY over the address columns gives.
struct SubscriberListStatements {
    static QString inAddressOrder(const QString& entranceOrder, const QString& condition) {
        return QStringLiteral(
                   "select d_abonenta.*, c.period_charge as some_value, c.debt as xxx, c.amount_due as "
                   "kopl, c.barcode_amount as koplsh, c.paid as ssumma from (select a.id_abonenta, "
                   "e.place, a.n_kvartiri from korvel.abonenti a left join (select p.id_podezd, rank() "
                   "over (order by ") +
               entranceOrder +
               QStringLiteral(
                   ") as place from korvel.podezd p left join korvel.street s on s.id_street = "
                   "p.id_street left join korvel.gorod g on g.id_gorod = s.id_gorod) e on e.id_podezd = "
                   "a.id_podezd order by e.place, a.n_kvartiri) k join korvel.d_abonenta on "
                   "d_abonenta.id_abonenta = k.id_abonenta cross join lateral "
                   "korvel.charge(d_abonenta, 1, false) c") +
               condition + QStringLiteral(" order by k.place, k.n_kvartiri");
    }
    static inline const QString kInitial =
        inAddressOrder(QStringLiteral("g.city, s.street, p.n_dom, p.korpus, p.n_podezda"), QString());
    static inline const QString kAll =
        inAddressOrder(QStringLiteral("g.city, s.street, p.n_dom, p.n_podezda"), QString());
    static inline const QString kTariffValue =
        inAddressOrder(QStringLiteral("g.city, s.street, p.n_dom, p.n_podezda"),
                       QStringLiteral(" where znachenie  = :znachenie"));
};

} // namespace lists
