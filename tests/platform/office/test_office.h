// A headless LibreOffice of the test's own, on a pipe named after the test process, ended when
// the test is done.
#pragma once

#include "platform/office/word_processor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>

namespace testsupport {

inline office::OfficeOptions testOfficeOptions() {
    office::OfficeOptions o = office::OfficeOptions::defaults();
    o.pipeName = QStringLiteral("korvel_test_office_%1").arg(QCoreApplication::applicationPid());
    o.profileDir = QDir::tempPath() + QStringLiteral("/") + o.pipeName + QStringLiteral("_profile");
    o.headless = true;
    return o;
}

// Ends the test's LibreOffice and removes its profile.
inline void endTestOffice(const office::OfficeOptions& o) {
    office::WordProcessor(o).quit();
    QDir(o.profileDir).removeRecursively();
}

// Whether the process has ended (gone, or a zombie nobody has reaped yet).
inline bool processEnded(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return !status.open(QIODevice::ReadOnly) || status.readAll().contains("State:\tZ");
}

// Kills the test's LibreOffice as a crash would (SIGKILL) and waits until it has ended; returns
// how many processes were killed. With `kill` off, only counts the processes of its pipe that run.
inline int killTestOffice(const office::OfficeOptions& o, bool kill = true) {
    const QByteArray marker = "pipe,name=" + o.pipeName.toUtf8() + ';';
    QList<pid_t> killed;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker) &&
            !processEnded(pid) && (!kill || ::kill(pid, SIGKILL) == 0))
            killed.append(pid);
    }
    for (pid_t pid : killed)
        while (kill && !processEnded(pid))
            QThread::msleep(10);
    return int(killed.size());
}

} // namespace testsupport
