// Running the admin tool as a script or cron does: its exit status and what it printed. The test
// target defines KORVELCTL_PATH, the tool it was built with.
#pragma once

#include <QProcess>
#include <QStringList>

namespace testsupport {

struct KorvelctlRun {
    int status; // -1 when it did not end in time
    QString out, err;
};

inline KorvelctlRun korvelctl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KORVELCTL_PATH), args);
    if (!p.waitForFinished(120000))
        return {-1, {}, {}};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

} // namespace testsupport
