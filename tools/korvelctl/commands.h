// Commands of the administration tool; each returns the process exit status.
#pragma once

#include "platform/db/connection_settings.h"

#include <QMultiMap>
#include <QStringList>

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

// Prints a message to standard error and returns 2 (bad arguments).
int usageError(const QString& message);
// Prints a failure message to standard error and returns 1.
int failure(const QString& message);

int runInitDb(const QStringList& args);
int runDemo(const QStringList& args);
int runGenerate(const QStringList& args);
int runReport(const QStringList& args);
int runImport(const QStringList& args);
int runPay(const QStringList& args);
int runArchive(const QStringList& args);
int runContract(const QStringList& args);
int runExport(const QStringList& args);
int runNotices(const QStringList& args);
int runDebtors(const QStringList& args);
int runPaidUpTo(const QStringList& args);
int runBackup(const QStringList& args);
int runRestore(const QStringList& args);
int runTariffChange(const QStringList& args);

} // namespace korvelctl
