// The listener and the copying the test relays share.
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

// Resolves to IPv4 only and tries just the first address found. Returns a connected socket, or -1
// when resolution, socket creation or connect fails.
int connectTo(const QString& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int fd = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}

bool sendAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. After a partial send the loop
        // sends the rest; an error or zero result gives false.
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Binding loopback with port 0 lets the system pick a free port, which getsockname reads back into
// m_port. If any step fails, the socket is closed and the constructor throws.
Relay::Relay(const db::ConnectionSettings& server, int backlog) : m_server(server) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listener, backlog) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (m_listener >= 0)
            ::close(m_listener);
        throw std::runtime_error("the relay cannot listen");
    }
    m_port = ntohs(a.sin_port);
}

Relay::~Relay() {
    stopListening();
    ::close(m_listener);
}

db::ConnectionSettings Relay::settings() const {
    db::ConnectionSettings s = m_server;
    s.service.clear();
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_port;
    s.sslMode = QStringLiteral("disable");
    return s;
}

void Relay::listen() {
    m_thread = std::thread([this] { run(); });
}

void Relay::stopListening() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

// The 50 ms poll lets the loop notice m_stop promptly. accepted runs on this thread, so a subclass
// that relays in place serves its connections one after another.
void Relay::run() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client >= 0)
            accepted(client);
    }
}

// After stop, no server connection is made and the client is closed at once. Client bytes reach
// the server before sent sees them. Server bytes reach answer before the client, so an answer of
// false keeps them from the client. A close, an error or a false from either callback ends both
// sockets.
void Relay::copyBothWays(int client, const Piece& sent, const Piece& answer) {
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
            if (n <= 0 || !sendAll(server, buffer.data(), n) || (sent && !sent(buffer.data(), n)))
                break;
        }
        if (p[1].revents) {
            const ssize_t n = ::recv(server, buffer.data(), buffer.size(), 0);
            if (n <= 0 || (answer && !answer(buffer.data(), n)) || !sendAll(client, buffer.data(), n))
                break;
        }
    }
    if (server >= 0)
        ::close(server);
    ::close(client);
}

} // namespace testsupport
