#include "backup/core/database_backup.h"

#include "backup/core/pg_tools.h"
#include "platform/db/error.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backup {

DatabaseBackup::DatabaseBackup(db::ConnectionSettings connection, QString file, QObject* parent)
    : ToolJob(parent), m_connection(std::move(connection)), m_file(QFileInfo(file).absoluteFilePath()) {}

DatabaseBackup::~DatabaseBackup() {
    if (isRunning()) {
        stopProcess();
        discard();
    }
    releasePart();
}

bool DatabaseBackup::claimPart() {
    const QByteArray part = QFile::encodeName(partFile());
    struct stat st {};
    const bool existed = ::lstat(part.constData(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        fail(QStringLiteral("%1 — не обычный файл. Удалите или переименуйте его и повторите копирование.")
                 .arg(partFile()));
        return false;
    }
    // Not closed on exec: pg_dump holds the lock as well, so a .part it still writes after this
    // program was killed is not taken over.
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == ENOENT) {
        // No such folder: nothing there to take over; pg_dump says why it cannot write.
        m_madePart = true;
        return true;
    }
    if (fd < 0) {
        fail(QStringLiteral("Не удалось создать файл %1: %2")
                 .arg(partFile(), QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fail(
            QStringLiteral("В файл %1 сейчас пишет другое копирование базы. Дождитесь его конца или выберите "
                           "другое имя файла.")
                .arg(partFile()));
        return false;
    }
    m_partLock = fd;
    if (existed)
        say(QStringLiteral("Файл %1 остался от прерванного копирования и будет заменён").arg(partFile()));
    m_madePart = true; // from here on the .part is the one this run writes
    return true;
}

void DatabaseBackup::releasePart() {
    if (m_partLock >= 0)
        ::close(m_partLock);
    m_partLock = -1;
}

QString DatabaseBackup::sizeText(qint64 bytes) {
    const QLocale locale;
    const QString exact = QStringLiteral("%1 байт").arg(locale.toString(bytes));
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double value = double(bytes);
    int unit = -1;
    while (value >= 1024 && unit + 1 < int(std::size(units))) {
        value /= 1024;
        ++unit;
    }
    if (unit < 0)
        return exact;
    return QStringLiteral("%1 %2 (%3)")
        .arg(locale.toString(value, 'f', 1), QString::fromUtf8(units[unit]), exact);
}

void DatabaseBackup::begin() {
    m_madePart = false;
    m_size = 0;
    if (QFileInfo(m_file).isDir()) {
        fail(QStringLiteral("%1 — это папка, а не файл.").arg(m_file));
        return;
    }
    if (m_connection.database.isEmpty()) {
        fail(QStringLiteral("Не задано имя базы данных."));
        return;
    }
    ServerInfo server;
    try {
        server = serverInfo(m_connection);
    } catch (const db::Error& e) {
        fail(QStringLiteral("Не удалось подключиться к серверу базы данных:\n%1").arg(e.message()));
        return;
    }
    const int major = server.major;
    PgTool tool;
    try {
        tool = findTool(QStringLiteral("pg_dump"), major,
                        m_toolDirectories.isEmpty() ? serverToolDirectories(major) : m_toolDirectories);
        m_passwordFile = std::make_unique<PasswordFile>(server.connected.password);
    } catch (const ToolError& e) {
        fail(e.message());
        return;
    }
    if (!claimPart())
        return;
    say(QStringLiteral("Копирование базы %1 программой %2 в файл %3")
            .arg(m_connection.database, tool.program, m_file));
    runTool(tool.program,
            {QStringLiteral("--format=custom"), QStringLiteral("--verbose"), QStringLiteral("--no-password"),
             QStringLiteral("--file=") + partFile()},
            toolEnvironment(server.connected, m_connection.database, *m_passwordFile));
}

void DatabaseBackup::toolFinished(bool ok) {
    m_passwordFile.reset();
    if (!ok) {
        discard();
        fail(QStringLiteral("Не удалось создать резервную копию базы %1.\n\n%2")
                 .arg(m_connection.database, lastLines()));
        return;
    }
    // rename(2) replaces the earlier backup in one step: there is always a whole file of that name.
    if (std::rename(QFile::encodeName(partFile()).constData(), QFile::encodeName(m_file).constData()) != 0) {
        const int error = errno;
        m_madePart = false; // the finished dump stays where it is: it may be the only good copy
        fail(QStringLiteral("Резервная копия записана в файл %1, но переименовать его в %2 не удалось: %3")
                 .arg(partFile(), m_file, QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    m_madePart = false;
    releasePart();
    m_size = QFileInfo(m_file).size();
    succeed(QStringLiteral("Резервная копия базы %1 создана.\nФайл: %2\nРазмер файла: %3")
                .arg(m_connection.database, m_file, sizeText(m_size)));
}

void DatabaseBackup::discard() {
    m_passwordFile.reset();
    if (m_madePart)
        QFile::remove(partFile());
    m_madePart = false;
    releasePart();
}

QString DatabaseBackup::cancelledText() const {
    return QStringLiteral("Создание резервной копии базы %1 отменено.").arg(m_connection.database);
}

} // namespace backup
