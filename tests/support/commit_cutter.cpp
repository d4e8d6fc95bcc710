// The relay that breaks a connection behind a committed COMMIT.
#include "tests/support/commit_cutter.h"
#include "tests/support/relay_sockets.h"

#include <QByteArray>
#include <QFile>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

CommitCutter::CommitCutter(const db::ConnectionSettings& server) : m_server(server) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("the relay cannot listen");
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

CommitCutter::~CommitCutter() {
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

db::ConnectionSettings CommitCutter::settings() const {
    db::ConnectionSettings s = m_server;
    s.service.clear();
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_port;
    s.sslMode = QStringLiteral("disable");
    return s;
}

void CommitCutter::run() {
    // One connection at a time is all a test needs: the relay serves them in turn.
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client >= 0)
            relay(client);
    }
}

void CommitCutter::relay(int client) {
    const int server =
        connectTo(m_server.host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : m_server.host,
                  m_server.port);
    std::vector<char> buffer(64 * 1024);
    bool cutting = false;
    while (server >= 0 && !m_stop) {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(p, 2, 50) <= 0)
            continue;
        if (p[0].revents) {
            const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
            if (n <= 0 || !sendAll(server, buffer.data(), n))
                break;
            // A COMMIT of the simple or the extended protocol: its text ends with a zero byte.
            if (m_armed && QByteArray::fromRawData(buffer.data(), n).contains(QByteArray("COMMIT", 7)))
                cutting = true;
        }
        if (p[1].revents) {
            const ssize_t n = ::recv(server, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                break;
            if (cutting) {
                // The server has answered the COMMIT: the answer goes nowhere.
                m_armed = false;
                m_cut = true;
                break;
            }
            if (!sendAll(client, buffer.data(), n))
                break;
        }
    }
    if (server >= 0)
        ::close(server);
    ::close(client);
}

bool CommitCutter::writeServiceFile(const QString& path) const {
    const db::ConnectionSettings relay = settings();
    QFile service(path);
    if (!service.open(QIODevice::WriteOnly) ||
        !service.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray text =
        QStringLiteral("[korvel]\nhost=%1\nport=%2\nuser=%3\npassword=%4\nsslmode=disable\n")
            .arg(relay.host)
            .arg(relay.port)
            .arg(relay.user, relay.password)
            .toUtf8();
    return service.write(text) == text.size();
}

} // namespace testsupport
