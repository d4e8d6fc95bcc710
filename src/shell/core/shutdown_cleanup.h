// The clean-up a workstation runs when it closes.
#pragma once

#include <QSet>
#include <QString>

namespace db {
class Session;
}

namespace shell {

struct CleanupReport {
    bool countRead = false; // false: the connection count could not be read, nothing was done
    int clientConnections = 0;
    bool wasLast = false;
    QStringList dropped; // staging tables that existed and were dropped
    // The server's message of the first step that failed (the count, finding or dropping a
    // staging table); empty when the clean-up was done. The main window shows it.
    QString error;
    bool succeeded() const { return error.isEmpty(); }
};

// The last workstation on the database drops every leftover staging table
// korvel.oplatar4 … korvel.oplatar99; any other workstation drops only the staging tables it
// created itself. "Last" counts client connections to this database only: the server's own
// background processes and other databases' clients do not keep a workstation from being last.
// Which of the candidate tables exist is asked in one statement; only those are dropped, each on
// its own, so one that cannot be dropped does not keep the others.
class ShutdownCleanup {
public:
    static CleanupReport run(db::Session& session, const QSet<QString>& ownStagingTables);
    static int clientConnections(db::Session& session);
};

} // namespace shell
