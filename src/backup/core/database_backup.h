// A backup of the workstation's database with pg_dump, into a file the operator chose.
#pragma once

#include "backup/core/pg_tools.h"
#include "backup/core/tool_job.h"
#include "platform/db/connection_settings.h"
#include "platform/files/safe_file.h"

#include <memory>

namespace backup {

// Runs "pg_dump --format=custom --verbose" of the database of the connection settings, the
// pg_dump of the server's major version (an older one is refused). pg_dump writes into the
// temporary of a files::SafeFile, which is put in the file's place only when pg_dump succeeded:
// a failed, cancelled or killed run leaves an earlier backup of that name as it was and no
// temporary behind. The file gets mode 0600 (a backup holds personal data); a folder, a device
// node or a missing folder as the file is refused before pg_dump starts. Nothing else is ever
// deleted. The password reaches pg_dump in a private password file.
class DatabaseBackup : public ToolJob {
    Q_OBJECT
public:
    DatabaseBackup(db::ConnectionSettings connection, QString file, QObject* parent = nullptr);
    // A backup still running is killed and what it wrote dropped.
    ~DatabaseBackup() override;

    // What is copied: the register (the schema korvel and its pgcrypto, all the restore takes), or
    // the whole database but the registers adopt put aside (the copy adopt makes before it touches
    // a register that another set-up made, wherever its tables are).
    enum class Scope { Register, WholeDatabase };
    void setScope(Scope scope) { m_scope = scope; }

    // Directories searched for pg_dump before PATH; by default those of the server's version.
    void setToolDirectories(const QStringList& directories) { m_toolDirectories = directories; }

    const QString& file() const { return m_file; }
    // The size of the finished backup in bytes (after success).
    qint64 fileSize() const { return m_size; }

    // "12,3 МБ (12 901 234 байт)"
    static QString sizeText(qint64 bytes);

protected:
    void begin() override;
    void toolFinished(bool ok) override;
    void discard() override;
    QString cancelledText() const override;

private:
    db::ConnectionSettings m_connection;
    std::unique_ptr<files::SafeFile> m_out; // what pg_dump writes, while it runs
    std::unique_ptr<PasswordFile> m_passwordFile;
    QString m_file;
    QStringList m_toolDirectories; // empty: those of the server's version
    qint64 m_size = 0;
    Scope m_scope = Scope::Register;
};

} // namespace backup
