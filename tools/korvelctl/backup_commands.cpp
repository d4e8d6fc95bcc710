// korvelctl backup and korvelctl restore: the workstation's backup and the restore program's
// restore, without a window (for cron and for scripts).
#include "backup/core/database_backup.h"
#include "backup/core/database_restore.h"
#include "tools/korvelctl/commands.h"
#include "tools/korvelctl/tool_job_run.h"

#include <QTextStream>

namespace korvelctl {

namespace {

// "FILE [--database NAME]" in any order: the file and the connection settings, or a usage error.
struct FileCommand {
    QString file;
    db::ConnectionSettings settings;
    QString error;
    QStringList flags; // the flags given, of those the command takes
};

// Splits the arguments into options and positional files, then checks only the options through
// ArgumentReader; any argument not starting with "--" counts as a file, so exactly one must
// remain.
FileCommand readFileCommand(const QString& command, const QStringList& args, const QStringList& flags = {}) {
    QStringList options, files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--database")) {
            options << args[i];
            // A trailing "--database" with no value is passed on alone, so ArgumentReader reports
            // it as missing a value.
            if (i + 1 < args.size())
                options << args[++i];
        } else if (args[i].startsWith(QLatin1String("--"))) {
            options << args[i];
        } else {
            files << args[i];
        }
    }
    FileCommand c;
    const ArgumentReader a(options, {}, flags);
    if (!a.ok())
        c.error = a.error();
    else if (files.size() != 1)
        c.error = QStringLiteral("%1 needs exactly one FILE").arg(command);
    else
        c.file = files.first();
    // The settings are filled even when an error is set; callers test error first.
    c.settings.database = a.value(QStringLiteral("--database"), CommonOptions().database);
    for (const QString& flag : flags)
        if (a.flag(flag))
            c.flags << flag;
    return c;
}

int runJob(backup::ToolJob& job) {
    QTextStream out(stdout);
    // Each line the job reports is printed and flushed at once, so a cron log or a pipe sees
    // progress while the job runs; out is captured by reference and lives until runJob returns.
    QObject::connect(&job, &backup::ToolJob::line, &job, [&out](const QString& text) {
        out << text << "\n";
        out.flush();
    });
    const backup::JobResult result = runToEnd(job);
    // Any outcome but Succeeded gives status 1 with the job's message on standard error; on
    // success the message goes to standard output.
    if (result.outcome != backup::Outcome::Succeeded)
        return failure(result.message);
    out << result.message << "\n";
    return 0;
}

} // namespace

int runBackup(const QStringList& args) {
    const FileCommand c = readFileCommand(QStringLiteral("backup"), args);
    if (!c.error.isEmpty())
        return usageError(c.error);
    backup::DatabaseBackup job(c.settings, c.file);
    return runJob(job);
}

int runRestore(const QStringList& args) {
    const QString nullMoneyAsZero = QStringLiteral("--null-money-as-zero");
    const FileCommand c = readFileCommand(QStringLiteral("restore"), args, {nullMoneyAsZero});
    if (!c.error.isEmpty())
        return usageError(c.error);
    // Restore needs an existing regular file but sets no size limit (-1); backup writes its file
    // and skips this check.
    if (const QString problem = inputFileProblem(c.file, -1); !problem.isEmpty())
        return failure(problem);
    backup::DatabaseRestore job(c.settings, c.file);
    // The flag is off unless --null-money-as-zero was given.
    job.setNullMoneyAsZero(c.flags.contains(nullMoneyAsZero));
    return runJob(job);
}

} // namespace korvelctl
