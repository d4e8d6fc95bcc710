// Where the workstation, the admin tool and the tests connect to.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace db {

// The connection settings: the fixed ones (localhost:5432, database "my", postgres/6093), changed by
// the libpq service "korvel" when the user's service file has one, so that a workstation (or the
// test run) can be pointed at another server without a settings window. The service gives host,
// port, user and password; its database counts only where the caller does not name one, which
// callers do by assigning `database` after construction.
struct ConnectionSettings {
    ConnectionSettings();

    QString database = QStringLiteral("my");
    QString host = QStringLiteral("localhost");
    int port = 5432;
    QString user = QStringLiteral("postgres");
    QString password = QStringLiteral("6093");
    int connectTimeoutSeconds = 15;
    QString sslMode = QStringLiteral("prefer");

    QByteArray connectionString() const;
};

// The name of the service that overrides the fixed settings.
inline const QString kServiceName = QStringLiteral("korvel");

// The file the service is read from: PGSERVICEFILE when set, else ~/.pg_service.conf.
QString serviceFilePath();

// The keys of section [name] of a service file's text (lines "key=value"; blank lines and lines
// starting with '#' are skipped; the first section of that name counts), or nothing when the text
// has no such section.
std::optional<QHash<QString, QString>> parseService(const QByteArray& text, const QString& name);

// Puts the service's host, port, dbname, user and password (those given and not empty) into the
// settings. A port that is not a number from 1 to 65535 becomes 0, which the server library refuses
// with "invalid port number", rather than a silent fall back to the fixed server.
void applyService(ConnectionSettings& settings, const QHash<QString, QString>& service);

} // namespace db
