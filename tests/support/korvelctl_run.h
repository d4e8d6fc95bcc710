// Running the admin tool as a script or cron does: its exit status and what it printed.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

struct KorvelctlRun {
    int status;             // -1 when it did not end in time or did not end by itself
    QString out, err;       // standard output and standard error, trimmed
    QString rawOut, rawErr; // the same as printed
    // Standard output, then standard error, as printed.
    QString output() const { return rawOut + rawErr; }
};

struct KorvelctlOptions {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString program; // empty: the korvelctl built beside the test
    int timeoutMs = 120000;
    QString workingDirectory; // empty: the test's own
    QByteArray input;         // written to its standard input, which is then closed
};

KorvelctlRun korvelctl(const QStringList& args, const KorvelctlOptions& options = {});

} // namespace testsupport
