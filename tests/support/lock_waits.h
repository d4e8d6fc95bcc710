// Waiting, in a test, until other sessions of the test's database wait for a lock.
#pragma once

#include "platform/db/session.h"

#include <QThread>

namespace testsupport {

// True once at least `sessions` sessions of the current database wait for a lock, asked through
// `observer` (outside the transactions that hold or wait); false after about ten seconds.
inline bool sessionsWaitForLock(db::Session& observer, int sessions = 1) {
    for (int tries = 0; tries < 200; ++tries) {
        if (observer
                .exec(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                     "current_database() and wait_event_type = 'Lock'"))
                .scalar()
                .toInt() >= sessions)
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace testsupport
