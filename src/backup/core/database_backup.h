// A backup of the workstation's database with pg_dump, into a file the operator chose.
#pragma once

#include "backup/core/tool_job.h"
#include "platform/db/connection_settings.h"

namespace backup {

// Runs "pg_dump --format=custom --verbose" of the database of the connection settings, the
// pg_dump of the server's major version (an older one is refused). The dump is written to
// "<file>.part" and renamed over the file only when pg_dump succeeded, so a failed or cancelled
// run leaves an earlier backup of that name as it was; the ".part" the run made is removed on
// failure and cancel. Nothing else is ever deleted. A ".part" that exists before the run (left by
// a run that was killed, or someone's own file) is not overwritten: the run is refused.
class DatabaseBackup : public ToolJob {
    Q_OBJECT
public:
    DatabaseBackup(db::ConnectionSettings connection, QString file, QObject* parent = nullptr);
    // A backup still running is killed and its .part removed.
    ~DatabaseBackup() override;

    // Directories searched for pg_dump before PATH; by default those of the server's version.
    void setToolDirectories(const QStringList& directories) { m_toolDirectories = directories; }

    const QString& file() const { return m_file; }
    QString partFile() const { return m_file + QStringLiteral(".part"); }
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
    QString m_file;
    QStringList m_toolDirectories; // empty: those of the server's version
    bool m_madePart = false;
    qint64 m_size = 0;
};

} // namespace backup
