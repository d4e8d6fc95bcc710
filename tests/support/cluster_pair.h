// A primary server and its streaming standby, made by a test for itself and stopped with it.
#pragma once

#include "platform/db/connection_settings.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace db {
class Session;
}

namespace testsupport {

// Two clusters of the machine's PostgreSQL, reached by their socket folders only (no network):
// the primary made by initdb, the standby by pg_basebackup -R from the running primary, streaming
// under the name "standby1". Both are stopped (immediately) when the pair goes. The database
// "office" on the primary holds an empty register (korvelctl init-db).
class ClusterPair {
public:
    ClusterPair();
    ~ClusterPair();
    ClusterPair(const ClusterPair&) = delete;
    ClusterPair& operator=(const ClusterPair&) = delete;

    // Why the pair could not be made; empty when it runs.
    const QString& failure() const { return m_failure; }

    enum Server { Primary = 0, Standby = 1 };
    // The settings of one server, as the superuser, database "office".
    db::ConnectionSettings settings(Server server) const;
    std::unique_ptr<db::Session> connect(Server server) const;
    // A service file "korvel" naming both servers, the one that writes found by libpq
    // (target_session_attrs=read-write), as every workstation of the office has it.
    QString serviceFile() const;

    // Commits wait for the standby ('*'), or for none (""); returns once new sessions see it.
    QString setSynchronous(const QString& names);
    // The standby streams (and, with synchronous names set, confirms commits).
    bool standbyStreams() const;

    // pg_ctl of one server: "stop -m immediate", "start", "promote". Empty when it succeeded,
    // else its words.
    QString stop(Server server);
    QString start(Server server);
    QString promote();

private:
    QString run(const QString& program, const QStringList& args) const;

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_data[2], m_socket[2];
    bool m_running[2] = {false, false};
    QString m_failure;
};

} // namespace testsupport
