// A libpq service file that carries a password is a secret: korvelctl says so when others may
// read it (libpq itself does not check a service file's mode, only that of ~/.pgpass).
#include "tools/korvelctl/commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace korvelctl {

namespace {

// True only when the file opens and its first MiB has a line that starts, after any whitespace,
// with "password =" in any letter case. A file that cannot be opened counts as holding no
// password.
bool carriesPassword(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression password(QStringLiteral("^\\s*password\\s*="),
                                             QRegularExpression::MultilineOption |
                                                 QRegularExpression::CaseInsensitiveOption);
    return password.match(QString::fromUtf8(f.read(1024 * 1024))).hasMatch();
}

} // namespace

// The candidates are PGSERVICEFILE, or else ~/.pg_service.conf, and pg_service.conf in
// PGSYSCONFDIR, or else in /etc/postgresql-common.
QStringList readableServiceFilesWithPassword() {
    QStringList candidates;
    candidates << (qEnvironmentVariableIsSet("PGSERVICEFILE")
                       ? qEnvironmentVariable("PGSERVICEFILE")
                       : QDir::home().filePath(QStringLiteral(".pg_service.conf")));
    const QString sysconf = qEnvironmentVariableIsSet("PGSYSCONFDIR")
                                ? qEnvironmentVariable("PGSYSCONFDIR")
                                : QStringLiteral("/etc/postgresql-common");
    candidates << QDir(sysconf).filePath(QStringLiteral("pg_service.conf"));
    QStringList found;
    for (const QString& path : std::as_const(candidates)) {
        const QFileInfo info(path);
        // Non-files, and files that neither group nor others may read, are skipped before their
        // contents are read.
        if (!info.isFile() || !(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
            continue;
        if (carriesPassword(path))
            found << info.absoluteFilePath();
    }
    return found;
}

// One warning line on standard error per file found, and none when none is found.
void warnAboutReadableServiceFiles() {
    QTextStream err(stderr);
    for (const QString& path : readableServiceFilesWithPassword())
        err << "korvelctl: warning: " << path
            << " holds a password and other users of this machine may read it; keep passwords in ~/.pgpass "
               "(mode 0600) instead, or make the file readable by its owner only (chmod 600)\n";
}

} // namespace korvelctl
