// A relay between a test's connection and the database server that can break the connection
// right after the server answered a COMMIT, before the answer reaches the client.
#pragma once

#include "platform/db/connection_settings.h"
#include "tests/support/relay_sockets.h"

#include <QString>

#include <atomic>

namespace testsupport {

// Listens on a port of 127.0.0.1 and relays every connection made to it to the server the given
// settings reach (by TCP). Once cutNextCommit() is called, the next client message that carries
// a COMMIT is relayed, the server's answer is read and thrown away, and both sides are closed:
// the transaction is committed and the client learns nothing. The connections of settings()
// come without SSL, so the relay sees the statements.
class CommitCutter : public Relay {
public:
    explicit CommitCutter(const db::ConnectionSettings& server);
    ~CommitCutter() override;
    // Writes a service file "korvel" that reaches the server through the relay, readable by its
    // owner only (korvelctl warns about a password others may read). False when it cannot.
    bool writeServiceFile(const QString& path) const;
    void cutNextCommit() { m_armed = true; }
    // Whether a COMMIT was cut since the last cutNextCommit().
    bool cut() const { return m_cut; }

private:
    // One connection at a time is all a test needs: the relay serves them in turn.
    void accepted(int client) override;

    std::atomic<bool> m_armed{false}, m_cut{false};
};

} // namespace testsupport
