// Finding the PostgreSQL client programs that match the server, and the environment they run in.
#pragma once

#include "platform/db/connection_settings.h"
#include "platform/errors/failure.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <optional>

namespace db {
class Session;
}

namespace backup {

// A client program that cannot be used, or a password file that cannot be written, with the
// message the operator is shown.
class ToolError : public errors::Failure {
public:
    explicit ToolError(const QString& message) : errors::Failure(message) {}
};

// A client program (pg_dump, pg_restore) chosen for the server.
struct PgTool {
    QString program; // absolute path
    int major = 0;   // its major version
};

// The major version in the text a client program prints for --version
// ("pg_dump (PostgreSQL) 15.18 (Debian 15.18-0+deb12u1)" gives 15), or nothing.
std::optional<int> toolMajorVersion(const QString& versionText);

// Where the programs of a server's major version are installed: /usr/lib/postgresql/<major>/bin.
QStringList serverToolDirectories(int serverMajor);

// Looks for the program in the directories, in order, and then in PATH, and asks it its version:
// a program older than the server cannot read (pg_dump) or is not sure to read (pg_restore)
// what the server holds, so it is refused with a message saying which version is needed.
// Throws ToolError when no usable program is found.
PgTool findTool(const QString& name, int serverMajor, const QStringList& directories);

// The server's major version (15 for 15.18), asked on an open session. Throws db::Error.
int serverMajorVersion(db::Session& session);

// The server's major version and the settings libpq connected with (the service and ~/.pgpass
// resolved, see db::Session::connectedSettings()), asked on the database of the settings, or on
// the maintenance database "postgres" when that one cannot be opened (it may not exist: the dump
// tool then says so itself). Throws the first db::Error when neither can be opened.
struct ServerInfo {
    int major = 0;
    db::ConnectionSettings connected;
    bool pgcrypto = false; // the database has the extension (false when only the server answered)
};
ServerInfo serverInfo(const db::ConnectionSettings& settings);

// A file without a name: mode 0600, made in the user's private runtime folder (else the
// temporary folder) and unlinked at once, so that only its open descriptor keeps it; when this
// process ends, however it ends (a kill too), the file is gone with it. The descriptor is closed
// on exec: only the client program it is handed to (dieWithParent()) gets it, as /dev/fd/N, and
// no other program started meanwhile. Throws ToolError when the file cannot be made.
class UnnamedFile {
public:
    UnnamedFile();
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    int descriptor() const { return m_fd; }
    // The path the child the descriptor is handed to opens the file by (/dev/fd/N).
    QString path() const;

private:
    int m_fd = -1;
};

// A password handed to client programs in a password file of their own (PGPASSFILE): an
// UnnamedFile, so the password is neither in an argument list nor in an environment that others
// may read (/proc/PID/environ of the child), nor open in any program but the one it is handed
// to. Without a password there is no file. Throws ToolError when the file cannot be made.
class PasswordFile {
public:
    explicit PasswordFile(const QString& password);
    ~PasswordFile();
    PasswordFile(const PasswordFile&) = delete;
    PasswordFile& operator=(const PasswordFile&) = delete;

    // The path a child opens the file by (/dev/fd/N); empty when there is no password.
    QString path() const;
    // The descriptor to hand to the child (-1 when there is no password).
    int descriptor() const { return m_fd; }

    // The line of a password file that gives `password` for any server, database and user.
    static QByteArray line(const QString& password);

private:
    int m_fd = -1;
};

// Makes the program `process` starts die with this process: killed when this process ends, also
// by a kill, rather than running on alone (a pg_dump still writing, a pg_restore still loading).
// The descriptor `handOn` (a password file, an unnamed file to write), when given, stays open in
// that program alone.
void dieWithParent(QProcess& process, int handOn = -1);

// The environment of a client program connecting to the database: the settings libpq connected
// with as PGHOST, PGPORT, PGUSER, PGDATABASE, and the password file as PGPASSFILE. Of the
// caller's environment only the search path, home, locale, time zone, temporary folders and the
// TLS settings of libpq are handed on: services, PGPASSWORD and PGOPTIONS would override these or
// hand the password on, and nothing else of the caller's (its other secrets) is the program's.
QProcessEnvironment toolEnvironment(const db::ConnectionSettings& connected, const QString& database,
                                    const PasswordFile& passwordFile);

// "--dbname=dbname='<name>'": a database name given to pg_restore as a connection string, so
// that a name with "=" in it is not read as one.
QString databaseArgument(const QString& database);

// Double-quoted identifier for SQL text ("my" -> "\"my\"").
QString quoteIdentifier(const QString& name);
// Single-quoted literal for the few statements that take no parameters (CREATE DATABASE).
QString quoteLiteral(const QString& text);

} // namespace backup
