// Where the workstation, the admin tool and the tests connect to.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace db {

// The connection settings. Without a libpq service "korvel" they are the fixed ones
// (localhost:5432, database "my", postgres/6093). When libpq would find a "korvel" service (see
// serviceFilePaths()), the service is handed to libpq itself ("service=korvel" in the connection
// string): what it gives is left to libpq (the fields below are cleared), the fixed host, port and
// user count only for what it leaves out, and no password is sent, so that libpq takes it from the
// service, PGPASSWORD or ~/.pgpass. The service's dbname is the database wherever the caller names
// none; callers name one by assigning `database` after construction.
struct ConnectionSettings {
    ConnectionSettings();

    // Each of these goes into the connection string only when set (not empty, not 0).
    QString database = QStringLiteral("my");
    QString host = QStringLiteral("localhost");
    int port = 5432;
    QString user = QStringLiteral("postgres");
    QString password = QStringLiteral("6093");
    int connectTimeoutSeconds = 15;
    QString sslMode = QStringLiteral("prefer");
    // The libpq service handed over ("korvel"), or empty: the fixed settings alone.
    QString service;

    QByteArray connectionString() const;
};

// The name of the service that overrides the fixed settings.
inline const QString kServiceName = QStringLiteral("korvel");

// The files libpq reads a service from, in its order: PGSERVICEFILE when set, else
// ~/.pg_service.conf; then pg_service.conf in PGSYSCONFDIR, else in the system's configuration
// folder of PostgreSQL. The first file holding the service counts; a PGSERVICEFILE that does not
// exist gives no service at all (libpq would refuse it).
QStringList serviceFilePaths();
// The first of serviceFilePaths(), the user's own.
QString serviceFilePath();

// The keys of section [name] of a service file's text as libpq reads it (lines "key=value"; blank
// lines and lines starting with '#' are skipped; the name is matched exactly; the first section of
// that name counts), or nothing when the text has no such section.
std::optional<QHash<QString, QString>> parseService(const QByteArray& text, const QString& name);

// Hands the service to the settings: libpq is to read it (`service`); the fields it gives a value
// are cleared, the password always; its dbname becomes the database.
void applyService(ConnectionSettings& settings, const QHash<QString, QString>& service);

} // namespace db
