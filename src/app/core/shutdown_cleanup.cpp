#include "app/core/shutdown_cleanup.h"

#include "app/core/main_lists.h"
#include "platform/db/error.h"
#include "platform/db/session.h"

namespace app {

namespace {

const QString kClientConnections = QStringLiteral(
    "select count(*) from pg_stat_activity where datname = current_database() and backend_type = 'client backend'");

// A staging table carries the view d_oplatarN over it; the view goes with the table.
bool dropStagingTable(db::Session& session, const QString& table) {
    const bool existed =
        session.exec(QStringLiteral("select to_regclass(:t) is not null"), {{QStringLiteral("t"), table}}).scalar().toBool();
    if (!existed)
        return false;
    return session.execIgnoringErrors(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE;").arg(table));
}

} // namespace

int ShutdownCleanup::clientConnections(db::Session& session) {
    return int(session.exec(kClientConnections).scalar().toLongLong());
}

CleanupReport ShutdownCleanup::run(db::Session& session, const QSet<QString>& ownStagingTables) {
    CleanupReport report;
    try {
        report.clientConnections = clientConnections(session);
        report.countRead = true;
    } catch (const db::Error&) {
        return report; // the connection is lost: the window still closes
    }
    report.wasLast = report.clientConnections <= 1;
    QStringList tables;
    if (report.wasLast) {
        session.execIgnoringErrors(sql::kEmptyOtkl);
        for (int i = 4; i <= 99; ++i)
            tables << QStringLiteral("korvel.oplatar%1").arg(i);
    } else {
        tables = QStringList(ownStagingTables.begin(), ownStagingTables.end());
    }
    for (const QString& t : tables) {
        try {
            if (dropStagingTable(session, t))
                report.dropped << t;
        } catch (const db::Error&) {
            // Each drop's failure is ignored on its own.
        }
    }
    return report;
}

} // namespace app
