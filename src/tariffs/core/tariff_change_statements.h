// Statements of the tariff change TariffChangeWindow: its lists and the run that closes the periods.
#pragma once

#include "billing/charge_statements.h"

#include <QString>

namespace tariffs {

struct TariffChangeStatements {
    static inline const QString kTariffs = QStringLiteral("select * from korvel.tarifi");
    static inline const QString kTariffModify = QStringLiteral(
        "update korvel.tarifi set znachenie = :znachenie, opisanie = :opisanie where id_tarifa = :id_tarifa");

    // The subscribers of the tariff :id_tarifa with what the change keeps of them: xxx is the debt
    // owed today, the debt the close stores as brought forward, in either charging mode (the
    // notice's "debt before the months billed" would list, in arrears, N months of charges less
    // than the change keeps), ssumma everything paid. The mode and months do not change the list;
    // they are taken for the callers that pass the workstation's settings.
    static QString subscribersOfTariff(billing::ChargingMode mode, int months) {
        Q_UNUSED(mode);
        Q_UNUSED(months);
        return QStringLiteral("select d_abonenta.*, c.debt as xxx, c.paid as ssumma") +
               billing::ChargeStatements::from(billing::ChargingMode::InAdvance, 1) +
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
