// Finding the PostgreSQL client programs that match the server, and the environment they run in.
#pragma once

#include "platform/db/connection_settings.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <optional>

namespace db {
class Session;
}

namespace backup {

// A client program (pg_dump, pg_restore) chosen for the server, or why none can be used.
struct PgTool {
    QString program; // absolute path
    int major = 0;   // its major version
    QString error;   // empty when the program can be used
    bool ok() const { return error.isEmpty(); }
};

// The major version in the text a client program prints for --version
// ("pg_dump (PostgreSQL) 15.18 (Debian 15.18-0+deb12u1)" gives 15), or nothing.
std::optional<int> toolMajorVersion(const QString& versionText);

// Where the programs of a server's major version are installed: /usr/lib/postgresql/<major>/bin.
QStringList serverToolDirectories(int serverMajor);

// Looks for the program in the directories, in order, and then in PATH, and asks it its version:
// a program older than the server cannot read (pg_dump) or is not sure to read (pg_restore)
// what the server holds, so it is refused with a message saying which version is needed.
PgTool findTool(const QString& name, int serverMajor, const QStringList& directories);

// The server's major version (15 for 15.18), asked on an open session. Throws db::Error.
int serverMajorVersion(db::Session& session);

// The server's major version, asked on the database of the settings, or on the maintenance
// database "postgres" when that one cannot be opened (it may not exist: the dump tool then says
// so itself). Throws the first db::Error when neither can be opened.
int serverMajorVersion(const db::ConnectionSettings& settings);

// The environment of a client program connecting to the database: the connection settings as
// PGHOST, PGPORT, PGUSER, PGDATABASE and the password as PGPASSWORD, so that the password
// appears neither in an argument list nor in a file. A libpq service the caller's environment
// names is taken out, since it would override them.
QProcessEnvironment toolEnvironment(const db::ConnectionSettings& settings, const QString& database);

// "--dbname=dbname='<name>'": a database name given to pg_restore as a connection string, so
// that a name with "=" in it is not read as one.
QString databaseArgument(const QString& database);

// Double-quoted identifier for SQL text ("my" -> "\"my\"").
QString quoteIdentifier(const QString& name);
// Single-quoted literal for the few statements that take no parameters (CREATE DATABASE).
QString quoteLiteral(const QString& text);

} // namespace backup
