// Finding and replacing the notices' logo file.
#include "shell/core/logo_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shell {

LogoFile::LogoFile(QString reportDir) : m_reportDir(std::move(reportDir)) {}

QString LogoFile::path() const {
    return QDir(m_reportDir).filePath(QStringLiteral("foto.jpg"));
}

bool LogoFile::exists() const {
    return QFileInfo(path()).isFile();
}

bool LogoFile::replaceWith(const QString& source) const {
    const QFileInfo from(source);
    if (!from.isFile())
        return false;
    const QString target = path();
    if (exists() && from.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    if (!QDir().mkpath(m_reportDir))
        return false;
    const QString staged = target + QStringLiteral(".new");
    // A ".new" left by an earlier failed attempt is removed, because QFile::copy refuses to
    // overwrite an existing file.
    QFile::remove(staged);
    if (!QFile::copy(source, staged))
        return false;
    // The copy keeps the source's permissions; the logo must stay replaceable next time.
    QFile::setPermissions(staged, QFile::permissions(staged) | QFile::WriteOwner | QFile::ReadOwner);
    // QFile::rename does not replace an existing file, so the old logo goes first; on any failure
    // the staged copy is removed.
    if (QFile::exists(target) && !QFile::remove(target)) {
        QFile::remove(staged);
        return false;
    }
    if (!QFile::rename(staged, target)) {
        QFile::remove(staged);
        return false;
    }
    return true;
}

} // namespace shell
