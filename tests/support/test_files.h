// Files a test lays out for the code under test: plain files, text in the banks' encoding, the
// bank's sample files.
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Writes the bytes to the file, making its folder first; a file that cannot be written fails the test.
void writeFile(const QString& path, const QByteArray& content);

// Writes the text in Windows-1251, as the banks' programs do, and returns the path.
QString writeCp1251File(const QString& path, const QString& text);

// Copies the sample payment file (tests/data/bank) to the path, replacing what is there, and dates
// it 14.03.2016 10:30 as if the bank had sent it then; returns the path. A sample that cannot be
// copied ends the test run.
QString placeBankSample(const QString& sample, const QString& path);

// Copies every file below one folder to the same place below another, making the folders.
void copyTree(const QString& from, const QString& to);
// Copies the report templates laid beside the test executables (report/) into the folder.
void copyReportTemplates(const QString& to);

} // namespace testsupport
