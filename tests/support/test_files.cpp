/*
 * Lays out files for tests. It writes raw bytes or Windows-1251 text, places a bank sample with a
 * fixed modification time, and copies folder trees.
 */
#include "tests/support/test_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTest>

namespace testsupport {

void writeFile(const QString& path, const QByteArray& content) {
    // QFile does not create missing folders. A failed open makes QVERIFY2 return from writeFile.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

QString writeCp1251File(const QString& path, const QString& text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QStringEncoder encode("windows-1251");
    f.write(encode(text));
    return path;
}

QString placeBankSample(const QString& sample, const QString& path) {
    // QFile::copy will not overwrite, hence the remove first.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(KORVEL_TEST_DATA "/bank/") + sample, path))
        qFatal("cannot copy %s", qPrintable(sample));
    QFile f(path);
    // setFileTime needs an open file; the fixed time keeps tests that read it repeatable.
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime(QDate(2016, 3, 14), QTime(10, 30)), QFileDevice::FileModificationTime);
    return path;
}

void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // from "/a" and file "/a/x/y" give to + "/x/y".
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

void copyReportTemplates(const QString& to) {
    copyTree(QCoreApplication::applicationDirPath() + QStringLiteral("/report"), to);
}

} // namespace testsupport
