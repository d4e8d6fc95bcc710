// Commands of the administration tool; each returns the process exit status.
#pragma once

#include "platform/db/connection_settings.h"

#include <QMultiMap>
#include <QStringList>
#include <optional>

namespace db {
class Error;
class Session;
} // namespace db

namespace korvelctl {

// Arguments common to every command: "--database NAME" (default "my", or the database of the
// korvel service).
struct CommonOptions {
    QString database = db::ConnectionSettings().database;
};

// Reads "--name value" pairs and bare flags; an unknown option or a missing value is an error
// with a message for the user.
class ArgumentReader {
public:
    ArgumentReader(const QStringList& args, const QStringList& valueOptions, const QStringList& flags);
    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    QString value(const QString& option, const QString& def = QString()) const;
    QStringList values(const QString& option) const;
    bool flag(const QString& flag) const;

private:
    QMultiMap<QString, QString> m_values;
    QStringList m_flags;
    QString m_error;
};

// Why a file cannot be read as a command's input, or empty when it can: it must exist and be a
// regular file (links are followed: a FIFO would block and /dev/zero never end), of at most
// `limit` bytes (no limit when negative).
QString inputFileProblem(const QString& path, qint64 limit);
// The "--database NAME" of the arguments is given but empty (or blank): an empty name would let
// the server library fall back to another database.
bool emptyDatabaseName(const QStringList& args);
// A record's number as typed: digits only, above zero.
bool readId(const QString& text, qint64* id);

// Size limits of the input files, generous for what each format holds.
constexpr qint64 kBankFileLimit = 64 * 1024 * 1024;
constexpr qint64 kReportTemplateLimit = 16 * 1024 * 1024;
constexpr qint64 kExportTemplateLimit = 1024 * 1024;

// Prints a message to standard error and returns 2 (bad arguments).
int usageError(const QString& message);
// Prints a failure message to standard error and returns 1.
int failure(const QString& message);
// The exit status of a command whose COMMIT lost its answer: what it wrote may be recorded.
constexpr int kMayBeRecordedStatus = 3;
// The exit status of korvelctl scan when the desk asks a question: nothing was recorded.
constexpr int kAsksStatus = 4;
// The exit status of korvelctl pay when its key was used for another payment: nothing recorded.
constexpr int kKeyReusedStatus = 5;
// The exit statuses of korvelctl status beside 0 (the primary, its synchronous standby streaming)
// and 1 (no server): commits wait for a synchronous standby that is not connected; no synchronous
// standby is asked for (acknowledged work may be lost with the primary); the server reached is a
// standby.
constexpr int kStatusCommitsWait = 6;
constexpr int kStatusUnprotected = 7;
constexpr int kStatusOnStandby = 8;

// Warns on standard error about every schema of the database that an operators' or
// administrators' group, or one of its members, may create objects in.
void warnAboutWritableSchemas(db::Session& session);

// The batch commands (pay --file, import) ride out a server that goes away: "--reconnect-wait S"
// bounds the wait, default [Server] ReconnectWaitSec of dat.ini.
inline const QString kReconnectWaitOption = QStringLiteral("--reconnect-wait");
// The bound in seconds, from the option or the settings; nothing (and *problem) when the option's
// value is not a number of seconds.
std::optional<int> reconnectWaitSeconds(const ArgumentReader& a, QString* problem);
// The same from the option's value as given (empty: the settings).
std::optional<int> reconnectWaitSeconds(const QString& value, QString* problem);
// A failure that says the server is not there (not reached, or the connection broke before
// anything was committed): worth waiting for.
bool lostServer(const db::Error& error);
// Reconnects the session, again and again with growing pauses, until it is connected (true) or
// boundSeconds have passed (false); says on standard error that it waits and how it ended.
bool waitForServer(db::Session& session, int boundSeconds, const db::Error& why);

int runInitDb(const QStringList& args);
int runJournal(const QStringList& args);
int runAdopt(const QStringList& args);
int runDemo(const QStringList& args);
int runGenerate(const QStringList& args);
int runReport(const QStringList& args);
int runImport(const QStringList& args);
int runPay(const QStringList& args);
int runScan(const QStringList& args);
int runStatus(const QStringList& args);
int runStandby(const QStringList& args);
int runArchive(const QStringList& args);
int runContract(const QStringList& args);
int runExport(const QStringList& args);
int runNotices(const QStringList& args);
int runMailNotices(const QStringList& args);
int runDebtors(const QStringList& args);
int runPaidUpTo(const QStringList& args);
int runStatement(const QStringList& args);
int runCheck(const QStringList& args);
int runOverview(const QStringList& args);
int runBackup(const QStringList& args);
int runRestore(const QStringList& args);
int runTariffChange(const QStringList& args);
int runGrantOperators(const QStringList& args);

// The status of a refusal when the command's database holds a register made by another set-up,
// or one of an older or newer schema than the program's, after saying so and what to do; nothing
// when the register fits (or the server cannot be reached: the command then says so itself).
// A command that `waitsForServer` (pay, import) waits for a server that is not there, as it
// waits for one that goes away, and the register is checked once the server is back; the status
// of the failure when it does not come back within the bound.
std::optional<int> refuseUnfitRegister(const QStringList& args, bool waitsForServer);

// The libpq service files in use (PGSERVICEFILE or ~/.pg_service.conf, and the system-wide one)
// that hold a password and that others than their owner may read.
QStringList readableServiceFilesWithPassword();
// Says so on standard error, for each of them.
void warnAboutReadableServiceFiles();

} // namespace korvelctl
