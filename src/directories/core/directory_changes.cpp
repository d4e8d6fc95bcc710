/*
 * Turns the first column of each row returned by a tariff or benefit change into account numbers,
 * and notes them on the session under Subscribers.
 */
#include "directories/core/directory_changes.h"

#include "platform/db/result.h"
#include "platform/db/session.h"

#include <QList>

namespace directories {

void noteTouchedSubscribers(db::Session& session, const db::Result& returned) {
    QList<qint64> accounts;
    accounts.reserve(returned.rowCount());
    for (int r = 0; r < returned.rowCount(); ++r)
        accounts << returned.value(r, 0).toLongLong();
    session.note(db::Topic::Subscribers, accounts);
}

} // namespace directories
