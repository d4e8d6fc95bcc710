// Statements of the tariff change TariffChangeWindow: its lists and the run that closes the periods.
#pragma once

#include "billing/charge_statements.h"

#include <QString>

namespace tariffs {

struct TariffChangeStatements {
    static inline const QString kTariffs = QStringLiteral("select * from korvel.tarifi");
    static inline const QString kTariffModify = QStringLiteral(
        "update korvel.tarifi set znachenie = :znachenie, opisanie = :opisanie where id_tarifa = :id_tarifa");

    // The subscribers of the tariff :id_tarifa with the quantities a notice shows, for the
    // charging mode and N months per notice.
    static QString subscribersOfTariff(billing::ChargingMode mode, int months) {
        return billing::ChargeStatements::noticeColumns() + billing::ChargeStatements::from(mode, months) +
               QStringLiteral(" where id_tarifa =:id_tarifa ");
    }

    // The run, in one transaction: the tariff row is locked first, so that nobody changes its
    // value meanwhile, and gives its value and description.
    static inline const QString kLockTariff = QStringLiteral(
        "select znachenie, opisanie from korvel.tarifi where id_tarifa = :id_tarifa for update");
    static inline const QString kCountSubscribers =
        QStringLiteral("select count(*) from korvel.abonenti where id_tarifa = :id_tarifa");
    // The periods are closed by billing::BalanceWriter::closePeriods().
    static inline const QString kServerToday = QStringLiteral("select korvel.today()");
};

} // namespace tariffs
