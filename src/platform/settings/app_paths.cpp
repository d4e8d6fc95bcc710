// Where the workstation's files are, and the first-start copy of the shipped templates.
#include "platform/settings/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace settings {

namespace {

const QString kReport = QStringLiteral("report");
const QString kContracts = QStringLiteral("Do\u0441"); // the "с" is Cyrillic
const QString kProgram = QStringLiteral("korvel");

QString clean(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

// The folder of the shipped files: share/korvel of the prefix when the program is installed
// (its folder holds no report/ of its own), else the executable's folder.
QString shippedFolder(const QString& executableDir) {
    const QString share = clean(executableDir + QStringLiteral("/../share/") + kProgram);
    if (!QFileInfo(QDir(executableDir).filePath(kReport)).isDir() && QFileInfo(share).isDir())
        return share;
    return executableDir;
}

// Copies the files of `from` that `to` lacks, keeping the folders below it.
bool copyMissing(const QString& from, const QString& to, QString* error) {
    if (!QFileInfo(from).isDir())
        return true;
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (QFileInfo::exists(target))
            continue;
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        QFile file(source);
        if (!file.copy(target)) {
            if (error)
                *error = QStringLiteral("Не удалось скопировать %1 в %2: %3")
                             .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target),
                                  file.errorString());
            return false;
        }
        // The shipped files may be read-only; the user's copies stay the user's to change.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

} // namespace

AppPaths AppPaths::choose(const QString& executableDir, bool executableDirWritable, const QString& configHome,
                          const QString& dataHome) {
    AppPaths p;
    const QString exe = clean(executableDir);
    p.m_shippedDir = shippedFolder(exe);
    if (p.m_shippedDir == exe && executableDirWritable) {
        p.m_layout = Layout::BesideExecutable;
        p.m_dataDir = exe;
        p.m_iniPath = exe + QStringLiteral("/dat.ini");
    } else {
        p.m_layout = Layout::PerUser;
        p.m_dataDir = clean(dataHome) + QLatin1Char('/') + kProgram;
        p.m_iniPath = clean(configHome) + QLatin1Char('/') + kProgram + QStringLiteral("/dat.ini");
    }
    return p;
}

QString AppPaths::programsDir() {
    return clean(QCoreApplication::applicationDirPath());
}

AppPaths AppPaths::forThisProgram() {
    const QString exe = programsDir();
    // Only a folder that would hold the files is tried for writing.
    const bool writable = shippedFolder(exe) == exe && isWritableFolder(exe);
    return choose(exe, writable, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                  QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

bool AppPaths::isWritableFolder(const QString& dir) {
    if (!QFileInfo(dir).isDir())
        return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".korvel-write-XXXXXX")));
    return probe.open();
}

QString AppPaths::reportDir() const {
    return m_dataDir + QLatin1Char('/') + kReport;
}

QString AppPaths::contractDir() const {
    return m_dataDir + QLatin1Char('/') + kContracts;
}

QString AppPaths::contractTemplatePath() const {
    return contractDir() + QStringLiteral("/1.dot");
}

QString AppPaths::officeBridgePath() const {
    return m_shippedDir + QStringLiteral("/office/korvel_office.py");
}

bool AppPaths::prepare(QString* error) const {
    if (m_layout == Layout::BesideExecutable)
        return true;
    for (const QString& folder : {kReport, kContracts})
        if (!copyMissing(m_shippedDir + QLatin1Char('/') + folder, m_dataDir + QLatin1Char('/') + folder,
                         error))
            return false;
    return true;
}

} // namespace settings
