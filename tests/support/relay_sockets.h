// What the test relays share: a connection to the server they stand in front of, and a write that
// sends the whole of a buffer.
#pragma once

#include <QString>
#include <sys/types.h>

namespace testsupport {

// A TCP connection to host:port, or -1.
int connectTo(const QString& host, int port);
// Sends all of data; false when the peer is gone.
bool sendAll(int fd, const char* data, ssize_t size);

} // namespace testsupport
