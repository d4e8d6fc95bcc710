// The charge date of entrances.
#include "subscribers/core/charge_dates.h"

#include "platform/db/session.h"
#include "subscribers/core/entrance_statements.h"

namespace subscribers {

void ChargeDates::setForAllEntrances(db::Session& session, const QDate& date) {
    session.exec(sql::chargeDateForAllEntrances(date));
    session.note(db::Topic::Entrances);
}

} // namespace subscribers
