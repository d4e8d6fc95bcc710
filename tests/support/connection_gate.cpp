// The relay that keeps new connections waiting at its gate.
#include "tests/support/connection_gate.h"
#include "tests/support/relay_sockets.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

ConnectionGate::ConnectionGate(const db::ConnectionSettings& server) : m_server(server) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("the gate cannot listen");
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

ConnectionGate::~ConnectionGate() {
    {
        const std::lock_guard hold(m_lock);
        m_stop = true;
    }
    m_opened.notify_all();
    m_thread.join();
    for (std::thread& t : m_relays)
        t.join();
    ::close(m_listener);
}

db::ConnectionSettings ConnectionGate::settings() const {
    db::ConnectionSettings s = m_server;
    s.service.clear();
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_port;
    s.sslMode = QStringLiteral("disable");
    return s;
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

void ConnectionGate::run() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client >= 0)
            m_relays.emplace_back([this, client] { relay(client); });
    }
}

void ConnectionGate::relay(int client) {
    {
        std::unique_lock hold(m_lock);
        if (m_closed) {
            ++m_waiting;
            m_opened.wait(hold, [this] { return !m_closed || m_stop; });
            --m_waiting;
        }
    }
    const int server =
        m_stop ? -1
               : connectTo(m_server.host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1")
                                                                       : m_server.host,
                           m_server.port);
    std::vector<char> buffer(64 * 1024);
    while (server >= 0 && !m_stop) {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(p, 2, 50) <= 0)
            continue;
        if (p[0].revents) {
            const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
            if (n <= 0 || !sendAll(server, buffer.data(), n))
                break;
        }
        if (p[1].revents) {
            const ssize_t n = ::recv(server, buffer.data(), buffer.size(), 0);
            if (n <= 0 || !sendAll(client, buffer.data(), n))
                break;
        }
    }
    if (server >= 0)
        ::close(server);
    ::close(client);
}

} // namespace testsupport
