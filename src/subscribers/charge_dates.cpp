// The charge date of entrances.
#include "subscribers/charge_dates.h"

#include "platform/db/session.h"
#include "subscribers/entrance_statements.h"

namespace subscribers {

void ChargeDates::setForAllEntrances(db::Session& session, const QDate& date) {
    session.exec(sql::chargeDateForAllEntrances(date));
}

} // namespace subscribers
