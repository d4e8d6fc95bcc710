// The relay that keeps new connections waiting at its gate.
#include "tests/support/connection_gate.h"

#include <unistd.h>

namespace testsupport {

ConnectionGate::ConnectionGate(const db::ConnectionSettings& server) : Relay(server, 16) {
    listen();
}

ConnectionGate::~ConnectionGate() {
    {
        // m_ending is set under the lock before waiters are woken, so a waiting relay thread
        // closes its client instead of waiting forever. stopListening then ends the accept loop,
        // so m_relays no longer grows while it is joined.
        const std::lock_guard hold(m_lock);
        m_ending = true;
    }
    m_opened.notify_all();
    stopListening();
    for (std::thread& t : m_relays)
        t.join();
}

void ConnectionGate::close() {
    const std::lock_guard hold(m_lock);
    m_closed = true;
}

void ConnectionGate::open() {
    {
        const std::lock_guard hold(m_lock);
        m_closed = false;
    }
    m_opened.notify_all();
}

void ConnectionGate::accepted(int client) {
    m_relays.emplace_back([this, client] { relay(client); });
}

void ConnectionGate::relay(int client) {
    {
        std::unique_lock hold(m_lock);
        if (m_closed) {
            ++m_waiting;
            m_opened.wait(hold, [this] { return !m_closed || m_ending; });
            --m_waiting;
        }
        if (m_ending) {
            ::close(client);
            return;
        }
    }
    // Runs outside the lock, so open() and other connections are not held up while this one is
    // relayed.
    copyBothWays(client);
}

} // namespace testsupport
