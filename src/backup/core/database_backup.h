// A backup of the workstation's database with pg_dump, into a file the operator chose.
#pragma once

#include "backup/core/pg_tools.h"
#include "backup/core/tool_job.h"
#include "platform/db/connection_settings.h"

#include <memory>

namespace backup {

// Runs "pg_dump --format=custom --verbose" of the database of the connection settings, the
// pg_dump of the server's major version (an older one is refused). The dump is written to
// "<file>.part" and renamed over the file only when pg_dump succeeded, so a failed or cancelled
// run leaves an earlier backup of that name as it was; the ".part" the run made is removed on
// failure and cancel. Nothing else is ever deleted. A run holds a lock on its ".part" (which
// pg_dump inherits) for as long as it writes: a ".part" that exists before the run and that no
// writer holds (left by a run that was killed) is replaced, saying so; one that is being written
// (another backup to the same name) or that is not a plain file is refused. The password reaches
// pg_dump in a private password file.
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
    // Takes the ".part" for this run (see the class comment); false after fail().
    bool claimPart();
    void releasePart();

    db::ConnectionSettings m_connection;
    int m_partLock = -1; // descriptor of the .part holding its lock, or -1
    std::unique_ptr<PasswordFile> m_passwordFile;
    QString m_file;
    QStringList m_toolDirectories; // empty: those of the server's version
    bool m_madePart = false;
    qint64 m_size = 0;
};

} // namespace backup
