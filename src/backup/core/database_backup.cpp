#include "backup/core/database_backup.h"

#include "backup/core/pg_tools.h"
#include "platform/db/error.h"
#include "setup/register_adoption.h"

#include <QFileInfo>
#include <QLocale>
#include <iterator>

namespace backup {

DatabaseBackup::DatabaseBackup(db::ConnectionSettings connection, QString file, QObject* parent)
    : ToolJob(parent), m_connection(std::move(connection)), m_file(QFileInfo(file).absoluteFilePath()) {}

DatabaseBackup::~DatabaseBackup() {
    if (isRunning())
        stopProcess();
    discard();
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
    m_size = 0;
    QString refusal;
    if (!files::SafeFile::checkTarget(m_file, &refusal)) {
        fail(refusal + QStringLiteral("."));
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
    m_out = std::make_unique<files::SafeFile>(m_file);
    if (!m_out->open()) {
        fail(m_out->errorText() + QStringLiteral("."));
        m_out.reset();
        return;
    }
    say(QStringLiteral("Копирование базы %1 программой %2 в файл %3")
            .arg(m_connection.database, tool.program, m_file));
    // A copy of the register holds only the program's schema and its pgcrypto: the restore refuses
    // anything else, so a table or function someone made beside the register (in public, say)
    // would make every later copy one that cannot be restored. A pg_dump before 14 has no
    // --extension and copies no extension with --schema: it copies the whole database but the
    // registers adopt put aside, as adopt's own copy does.
    QStringList arguments{QStringLiteral("--format=custom"), QStringLiteral("--verbose"),
                          QStringLiteral("--no-password")};
    if (m_scope == Scope::Register && tool.major >= 14) {
        arguments << QStringLiteral("--schema=korvel");
        if (server.pgcrypto)
            arguments << QStringLiteral("--extension=pgcrypto");
    } else {
        arguments << QStringLiteral("--exclude-schema=") + setup::RegisterAdoption::kAsidePrefix +
                         QLatin1Char('*');
    }
    arguments << QStringLiteral("--file=") + m_out->temporaryPath();
    runTool(tool.program, arguments,
            toolEnvironment(server.connected, m_connection.database, *m_passwordFile), true,
            m_passwordFile->descriptor());
}

void DatabaseBackup::toolFinished(bool ok) {
    m_passwordFile.reset();
    if (!ok) {
        // pg_dump names the file it wrote by the temporary's path: say the operator's file instead.
        QString said = lastLines();
        if (m_out)
            said.replace(m_out->temporaryPath(), m_file);
        discard();
        fail(QStringLiteral("Не удалось создать резервную копию базы %1 в файл %2.\n\n%3")
                 .arg(m_connection.database, m_file, said));
        return;
    }
    // The dump takes the earlier backup's place in one step: there is always a whole file of that name.
    if (!m_out || !m_out->commit()) {
        const QString why = m_out ? m_out->errorText() : QString();
        discard();
        fail(QStringLiteral("Не удалось создать резервную копию базы %1 в файл %2.\n\n%3")
                 .arg(m_connection.database, m_file, why));
        return;
    }
    m_out.reset();
    m_size = QFileInfo(m_file).size();
    succeed(QStringLiteral("Резервная копия базы %1 создана.\nФайл: %2\nРазмер файла: %3")
                .arg(m_connection.database, m_file, sizeText(m_size)));
}

void DatabaseBackup::discard() {
    m_passwordFile.reset();
    m_out.reset(); // an uncommitted file drops what pg_dump wrote
}

QString DatabaseBackup::cancelledText() const {
    return QStringLiteral("Создание резервной копии базы %1 отменено.").arg(m_connection.database);
}

} // namespace backup
