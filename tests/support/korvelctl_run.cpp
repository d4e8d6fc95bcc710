#include "tests/support/korvelctl_run.h"

#include <QCoreApplication>
#include <QProcess>

namespace testsupport {

KorvelctlRun korvelctl(const QStringList& args, const KorvelctlOptions& options) {
    QProcess p;
    p.setProcessEnvironment(options.environment);
    if (!options.workingDirectory.isEmpty())
        p.setWorkingDirectory(options.workingDirectory);
    p.start(options.program.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/korvelctl")
                                      : options.program,
            args);
    // As under cron: what there is to read, then the end of the input, never a wait on it.
    if (p.waitForStarted(options.timeoutMs) && !options.input.isEmpty())
        p.write(options.input);
    p.closeWriteChannel();
    if (!p.waitForFinished(options.timeoutMs))
        return {-1, {}, {}, {}, {}};
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, out.trimmed(), err.trimmed(), out,
            err};
}

} // namespace testsupport
