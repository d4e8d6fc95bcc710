// What the test relays share: a listener on a port of 127.0.0.1 in front of the server, the copying
// of a connection both ways, a connection to the server and a write that sends a whole buffer.
#pragma once

#include "platform/db/connection_settings.h"

#include <QString>
#include <atomic>
#include <functional>
#include <sys/types.h>
#include <thread>

namespace testsupport {

// A TCP connection to host:port, or -1.
int connectTo(const QString& host, int port);
// Sends all of data; false when the peer is gone.
bool sendAll(int fd, const char* data, ssize_t size);

// A relay in front of the server the given settings reach (by TCP): it listens on a port of
// 127.0.0.1 on a thread of its own and hands every connection made to it to accepted(). A derived
// relay calls listen() at the end of its constructor and stopListening() at the start of its
// destructor, so that accepted() never runs on a relay half made or half gone. The connections of
// settings() come without SSL, so a relay sees the statements.
class Relay {
public:
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Settings that connect through the relay.
    db::ConnectionSettings settings() const;

protected:
    Relay(const db::ConnectionSettings& server, int backlog);
    virtual ~Relay();

    void listen();
    void stopListening();
    bool stopping() const { return m_stop; }
    const db::ConnectionSettings& server() const { return m_server; }

    // A connection was made to the relay (on the listening thread); the relay owns `client`.
    virtual void accepted(int client) = 0;

    // What a relayed piece does: true passes it on, false ends the connection.
    using Piece = std::function<bool(const char* data, ssize_t size)>;
    // Connects to the server and copies both ways until either side closes or the relay stops,
    // then closes both. `sent` sees what the client sent once it went to the server; `answer`
    // sees what the server sent before it goes to the client (false: it goes nowhere).
    void copyBothWays(int client, const Piece& sent = {}, const Piece& answer = {});

private:
    void run();

    db::ConnectionSettings m_server;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace testsupport
