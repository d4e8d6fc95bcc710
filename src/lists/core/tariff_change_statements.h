// Statements of the tariff change TariffChangeWindow: its lists and the run that closes the periods.
#pragma once

#include "model/charge_statements.h"

#include <QString>

namespace lists {

struct TariffChangeStatements {
    static inline const QString kTariffs = QStringLiteral("select * from korvel.tarifi");
    static inline const QString kTariffModify = QStringLiteral(
        "update korvel.tarifi set znachenie = :znachenie, opisanie = :opisanie where id_tarifa = :id_tarifa");

    // The subscribers of the tariff :id_tarifa with the quantities a notice shows, for the
    // charging mode and N months per notice.
    static QString subscribersOfTariff(model::ChargingMode mode, int months) {
        return model::ChargeStatements::noticeColumns() + model::ChargeStatements::from(mode, months) +
               QStringLiteral(" where id_tarifa =:id_tarifa ");
    }

    // The run, in one transaction: the tariff row is locked first, so that nobody changes its
    // value meanwhile, and gives its value and description.
    static inline const QString kLockTariff = QStringLiteral(
        "select znachenie, opisanie from korvel.tarifi where id_tarifa = :id_tarifa for update");
    static inline const QString kCountSubscribers =
        QStringLiteral("select count(*) from korvel.abonenti where id_tarifa = :id_tarifa");
    static inline const QString kSubscribers = QStringLiteral(
        "select id_abonenta from korvel.abonenti where id_tarifa = :id_tarifa order by id_abonenta");
    // Locks the rows of a batch in the order of their accounts before any is changed. Batches
    // follow that order too, so the whole run locks in it.
    static inline const QString kLockSubscribers = QStringLiteral(
        "select id_abonenta from korvel.abonenti where id_abonenta = any(cast(:accounts as bigint[])) "
        "and id_tarifa = :id_tarifa order by id_abonenta for no key update");
    // Closes the periods of a batch of the tariff's subscribers (:accounts, an array literal of
    // account numbers). Every value comes from the row being updated, never from one read
    // earlier: a payment another workstation committed meanwhile is counted in the closed debt,
    // and one that waited for the row lands in the new period. Touches dolg, summa, summa2,
    // d_otkl and data_zakld only.
    static inline const QString kClosePeriods = QStringLiteral(
        "update korvel.abonenti a set (dolg, summa2, summa, d_otkl, data_zakld) = "
        "(select c.dolg, a.summa2 + a.summa, 0, 0, c.data_zakld from korvel.closed_period(a, :paid_ahead) c) "
        "where a.id_abonenta = any(cast(:accounts as bigint[])) and a.id_tarifa = :id_tarifa "
        "and (korvel.closed_period(a, :paid_ahead)).changed");
    static inline const QString kServerToday = QStringLiteral("select korvel.today()");
};

} // namespace lists
