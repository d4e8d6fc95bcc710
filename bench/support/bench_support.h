// What the benchmarks share: their database with a generated register, and psql run as the floor.
#pragma once

#include "platform/db/connection_settings.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace bench {

// Drops and creates the database, empty.
void recreateDatabase(const QString& database);

// Creates the database when missing, brings its schema up to date and fills it with a generated
// register of the given size unless it already has one (saying so, as that takes a while).
void ensureRegisterDatabase(const QString& database, int subscribers, QTextStream& out);

struct PsqlRun {
    qint64 ms = -1;   // wall time; -1 when psql failed
    long peakKiB = 0; // psql's peak resident memory
    qint64 cpuMs = 0; // psql's user and system time
    bool ok() const { return ms >= 0; }
};

// Runs psql -X -q on the database with the arguments given, its standard output going to the file
// (nothing but the output: /dev/null by default), connected as the settings say.
PsqlRun runPsql(const db::ConnectionSettings& settings, const QString& database, const QStringList& arguments,
                const QString& stdoutFile = QStringLiteral("/dev/null"));

// The ratio of two times as the benchmarks print it, the floor taken as at least 1 ms.
QString ratio(qint64 ms, qint64 floorMs);

} // namespace bench
