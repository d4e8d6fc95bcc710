/*
 * Counts the client connections to this database, then drops staging tables: every korvel.oplatar4
 * to korvel.oplatar99 when this is the only client, otherwise just the names the caller passes. No
 * db::Error leaves run(): the first message goes into the report, a failure to count or to find
 * the tables ends the run, and a failed drop moves on to the next table.
 */
#include "shell/core/shutdown_cleanup.h"

#include "platform/db/error.h"
#include "platform/db/session.h"

namespace shell {

namespace {

const QString kClientConnections = QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                                  "current_database() and backend_type = 'client backend'");
// The tables of a blank-separated list that exist, in the list's order.
const QString kExistingTables =
    QStringLiteral("select t from unnest(string_to_array(:tables, ' ')) with ordinality as u(t, n) where "
                   "to_regclass(t) is not null order by n");

} // namespace

int ShutdownCleanup::clientConnections(db::Session& session) {
    return int(session.read(kClientConnections).scalar().toLongLong());
}

CleanupReport ShutdownCleanup::run(db::Session& session, const QSet<QString>& ownStagingTables) {
    CleanupReport report;
    // Only the first error is kept; later ones are dropped.
    auto note = [&report](const db::Error& e) {
        if (report.error.isEmpty())
            report.error = e.message();
    };
    try {
        report.clientConnections = clientConnections(session);
        report.countRead = true;
    } catch (const db::Error& e) {
        note(e); // the connection is lost: the window still closes
        return report;
    }
    // The count includes this workstation's own connection, so 1 means no other client; 0 is
    // treated as last too.
    report.wasLast = report.clientConnections <= 1;
    QStringList candidates;
    if (report.wasLast) {
        for (int i = 4; i <= 99; ++i)
            candidates << QStringLiteral("korvel.oplatar%1").arg(i);
    } else {
        // A QSet iterates in no fixed order; sorting gives the lookup, and so the drops, a stable
        // order.
        candidates = QStringList(ownStagingTables.begin(), ownStagingTables.end());
        candidates.sort();
    }
    if (candidates.isEmpty())
        return report;
    QStringList existing;
    try {
        const db::Result r =
            session.read(kExistingTables, {{QStringLiteral("tables"), candidates.join(QLatin1Char(' '))}});
        for (int i = 0; i < r.rowCount(); ++i)
            existing << r.text(i, 0);
    } catch (const db::Error& e) {
        note(e);
        return report;
    }
    for (const QString& t : existing) {
        // A staging table carries the view d_oplatarN over it; the view goes with the table.
        try {
            // The name is spliced, not bound, because DROP TABLE takes no parameters; it comes
            // from the existence query's rows.
            session.exec(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE;").arg(t));
            report.dropped << t;
        } catch (const db::Error& e) {
            note(e);
        }
    }
    return report;
}

} // namespace shell
