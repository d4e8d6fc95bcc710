#include "backup/core/database_backup.h"

#include "backup/core/pg_tools.h"
#include "platform/db/error.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace backup {

DatabaseBackup::DatabaseBackup(db::ConnectionSettings connection, QString file, QObject* parent)
    : ToolJob(parent), m_connection(std::move(connection)), m_file(QFileInfo(file).absoluteFilePath()) {}

DatabaseBackup::~DatabaseBackup() {
    if (isRunning()) {
        stopProcess();
        discard();
    }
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
    if (QFileInfo::exists(partFile())) {
        fail(QStringLiteral("Файл %1 уже существует (его оставило прерванное копирование, или это чужой "
                            "файл).\nУдалите или переименуйте его и повторите копирование.")
                 .arg(partFile()));
        return;
    }
    int major = 0;
    try {
        major = serverMajorVersion(m_connection);
    } catch (const db::Error& e) {
        fail(QStringLiteral("Не удалось подключиться к серверу базы данных:\n%1").arg(e.message()));
        return;
    }
    const PgTool tool =
        findTool(QStringLiteral("pg_dump"), major,
                 m_toolDirectories.isEmpty() ? serverToolDirectories(major) : m_toolDirectories);
    if (!tool.ok()) {
        fail(tool.error);
        return;
    }
    say(QStringLiteral("Копирование базы %1 программой %2 в файл %3")
            .arg(m_connection.database, tool.program, m_file));
    m_madePart = true; // from here on the .part is the one this run writes
    runTool(tool.program,
            {QStringLiteral("--format=custom"), QStringLiteral("--verbose"), QStringLiteral("--no-password"),
             QStringLiteral("--file=") + partFile()},
            toolEnvironment(m_connection, m_connection.database));
}

void DatabaseBackup::toolFinished(bool ok) {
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
    m_size = QFileInfo(m_file).size();
    succeed(QStringLiteral("Резервная копия базы %1 создана.\nФайл: %2\nРазмер файла: %3")
                .arg(m_connection.database, m_file, sizeText(m_size)));
}

void DatabaseBackup::discard() {
    if (m_madePart)
        QFile::remove(partFile());
    m_madePart = false;
}

QString DatabaseBackup::cancelledText() const {
    return QStringLiteral("Создание резервной копии базы %1 отменено.").arg(m_connection.database);
}

} // namespace backup
