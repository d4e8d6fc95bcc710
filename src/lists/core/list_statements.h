// Statements of the disconnected apartments list DisconnectedWindow and the subscriber list
// SubscriberListWindow.
#pragma once

#include <QString>

namespace lists {

// The disconnected apartments with their debt xxx; the filter keeps those whose overpayment
// (negative debt) is at least :pereplata roubles, bound as a number.
struct DisconnectedStatements {
    static inline const QString kAll =
        QStringLiteral("select *, ((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg  as xxx  from "
                       "korvel.d_abonenta where otkl=true");
    static inline const QString kOverpaymentAtLeast =
        QStringLiteral("select *, ((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg  as xxx  from "
                       "korvel.d_abonenta where otkl=true AND "
                       "-(((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg) >= :pereplata");
};

// Every subscriber of the register: the first list, all of them again after an empty filter,
// and those whose tariff value equals :znachenie, bound as a number.
struct SubscriberListStatements {
    static inline const QString kInitial = QStringLiteral(
        "select *, ((100*znachenie-znachl*znachenie)/100) as some_value, "
        "cast(round(cast((((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg)as numeric),2)  as double "
        "precision)  as xxx, (((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg)+ "
        "((100*znachenie-znachl*znachenie)/100) as kopl, "
        "(((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg)+ "
        "((100*znachenie-znachl*znachenie)/100)+1000000000 as koplsh, (summa+summa2) as ssumma from "
        "korvel.d_abonenta  order by city, street, n_dom, korpus, n_podezda, n_kvartiri");
    static inline const QString kSelectList = QStringLiteral(
        "select *, ((100*znachenie-znachl*znachenie)/100) as some_value, "
        "((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg  as xxx, "
        "(((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg)+ ((100*znachenie-znachl*znachenie)/100) "
        "as kopl, (((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg)+ "
        "((100*znachenie-znachl*znachenie)/100)+1000000000 as koplsh, (summa+summa2) as ssumma ");
    static inline const QString kAll =
        kSelectList +
        QStringLiteral(" from korvel.d_abonenta  order by city, street, n_dom, n_podezda, n_kvartiri");
    static inline const QString kTariffValue =
        kSelectList + QStringLiteral(" from korvel.d_abonenta  where znachenie  = :znachenie order by city, "
                                     "street, n_dom, n_podezda, n_kvartiri");
};

} // namespace lists
