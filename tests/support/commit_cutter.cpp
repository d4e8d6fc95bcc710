// The relay that breaks a connection behind a committed COMMIT.
#include "tests/support/commit_cutter.h"

#include <QByteArray>
#include <QFile>

namespace testsupport {

CommitCutter::CommitCutter(const db::ConnectionSettings& server) : Relay(server, 8) {
    listen();
}

CommitCutter::~CommitCutter() {
    stopListening();
}

void CommitCutter::accepted(int client) {
    bool cutting = false;
    copyBothWays(
        client,
        [this, &cutting](const char* data, ssize_t size) {
            // A COMMIT of the simple or the extended protocol: its text ends with a zero byte.
            if (m_armed && QByteArray::fromRawData(data, size).contains(QByteArray("COMMIT", 7)))
                cutting = true;
            return true;
        },
        [this, &cutting](const char*, ssize_t) {
            if (!cutting)
                return true;
            // The server has answered the COMMIT: the answer goes nowhere.
            m_armed = false;
            m_cut = true;
            return false;
        });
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
