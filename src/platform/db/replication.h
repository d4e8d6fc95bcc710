// The server pair of an office: which server writes, whether its synchronous standby follows.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace db {

class Session;

// What the server a session reached says of itself and of the standbys that stream from it.
struct ReplicationStatus {
    QString host; // where the session is connected (host or socket folder) and its port
    int port = 0;
    bool standby = false;     // the server is in recovery: a standby, it only reads
    QString synchronousNames; // synchronous_standby_names ("" : commits wait for no standby)
    struct Follower {
        QString name;                     // application_name (the standby's cluster_name)
        QString state;                    // streaming, catchup, ...
        QString sync;                     // sync, quorum, potential, async
        std::optional<double> lagSeconds; // replay lag; none when the server keeps none
        std::optional<qint64> lagBytes;   // WAL written here and not yet replayed there
    };
    QList<Follower> followers;
    std::optional<double> replayAgeSeconds; // on a standby: since the last transaction it replayed

    // A follower that confirms commits now (sync or quorum, streaming).
    bool synchronousConnected() const;
};

// Reads the status. Throws Error.
ReplicationStatus readReplicationStatus(Session& session);

// The administrator lets the office go on without its synchronous standby (names ""), or brings
// the standby back (the names of the standbys to wait for, "*" for any): ALTER SYSTEM of
// synchronous_standby_names and a reload, journalled in korvel.settings_journal (subject
// "standby") with the names before and after. A change asked when the journal cannot be written is
// refused before anything changes. Returns the names before. Throws Error.
QString setSynchronousStandbys(Session& session, const QString& names);
// The names in force before the office last went on without its standby, from the journal; none
// when the journal has no such change.
std::optional<QString> namesBeforeStandbyOff(Session& session);

} // namespace db
