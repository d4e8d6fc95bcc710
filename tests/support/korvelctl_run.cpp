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
    if (!p.waitForFinished(options.timeoutMs))
        return {-1, {}, {}, {}, {}};
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, out.trimmed(), err.trimmed(), out,
            err};
}

} // namespace testsupport
