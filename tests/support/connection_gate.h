// A relay between a test's workstation and the database server that keeps new connections
// waiting at its gate until the test lets them through.
#pragma once

#include "platform/db/connection_settings.h"
#include "tests/support/relay_sockets.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// Listens on a port of 127.0.0.1 and relays every connection made to it, each on a thread of its
// own, to the server the given settings reach (by TCP). While the gate is closed, a connection
// made meanwhile is taken but nothing of it is relayed (the client waits for the server's first
// answer) until open() is called: a test can tell whether a window waits for a connection of its
// own or goes on while it is made. Connections through the relay are made without SSL.
class ConnectionGate : public Relay {
public:
    explicit ConnectionGate(const db::ConnectionSettings& server);
    ~ConnectionGate() override;
    // Connections made from now on wait at the gate.
    void close();
    // Lets every waiting connection through, and those made later.
    void open();
    // Connections waiting at the gate now.
    int waiting() const { return m_waiting; }

private:
    void accepted(int client) override;
    void relay(int client);

    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_closed = false;
    bool m_ending = false; // the gate goes: nobody waits any more
    std::atomic<int> m_waiting{0};
    std::vector<std::thread> m_relays; // touched by the listening thread only
};

} // namespace testsupport
