// Statements of the disconnected apartments list DisconnectedWindow and the subscriber list
// SubscriberListWindow.
#pragma once

#include "model/charge_statements.h"

#include <QString>

namespace lists {

// The disconnected apartments with xxx, the debt owed today; the filter keeps those whose
// overpayment (negative debt) is at least :pereplata roubles, bound as a number.
struct DisconnectedStatements {
    static inline const QString kColumns = QStringLiteral("select d_abonenta.*, c.debt as xxx") +
                                           model::ChargeStatements::from(model::ChargingMode::InAdvance, 1);
    static inline const QString kAll = kColumns + QStringLiteral(" where otkl=true");
    static inline const QString kOverpaymentAtLeast =
        kColumns + QStringLiteral(" where otkl=true AND -c.debt >= :pereplata");
};

// Every subscriber of the register: the first list, all of them again after an empty filter,
// and those whose tariff value equals :znachenie, bound as a number. Whichever way it is opened,
// xxx is the debt owed today, some_value one month's charge and kopl the debt with it.
struct SubscriberListStatements {
    static inline const QString kSelectList =
        QStringLiteral("select d_abonenta.*, c.period_charge as some_value, c.debt as xxx, c.amount_due as "
                       "kopl, c.barcode_amount as koplsh, c.paid as ssumma") +
        model::ChargeStatements::from(model::ChargingMode::InAdvance, 1);
    static inline const QString kInitial =
        kSelectList + QStringLiteral(" order by city, street, n_dom, korpus, n_podezda, n_kvartiri");
    static inline const QString kAll =
        kSelectList + QStringLiteral(" order by city, street, n_dom, n_podezda, n_kvartiri");
    static inline const QString kTariffValue =
        kSelectList + QStringLiteral(" where znachenie  = :znachenie order by city, "
                                     "street, n_dom, n_podezda, n_kvartiri");
};

} // namespace lists
