// Restoring the workstation's database from a backup file, keeping the database it replaces.
#pragma once

#include "backup/core/pg_tools.h"
#include "backup/core/tool_job.h"
#include "platform/db/connection_settings.h"

#include <QDateTime>
#include <memory>

namespace db {
class Session;
}

namespace backup {

// Restores the database of the connection settings (the target) from a pg_dump file:
//  1. checks the file with "pg_restore --list", then reads what it holds and the statements it
//     would run, and refuses anything the program's schema steps do not make (DumpScreening)
//     before a statement of it has run;
//  2. refuses while other sessions are connected to the target, naming how many;
//  3. restores into a new database "<target>_restore_<yyyymmdd_hhmmss>" made for it, without the
//     file's owners and grants (so a backup of another server, with other roles, restores too);
//     a superuser loads it as a role of the same name made for the run (no superuser, owner of
//     the new database only), whose objects are then handed to the superuser and which is dropped;
//  4. checks that the restored database is the program's (the schema korvel with a schema version
//     from 1 to the newest this program knows), else drops it and refuses; brings an older one up
//     to date, takes from PUBLIC what the register keeps from it, and grants the operators'
//     groups (those of the target, and korvel_operator, as far as the server has them) their
//     rights, as `init-db --operator` does, without touching a role or password;
//  5. only when that restore succeeded, renames in one transaction the target to
//     "<target>_before_<yyyymmdd_hhmmss>" and the new database to the target's name (a target
//     that does not exist yet just gets the new one); nobody but its owner and superusers may
//     connect to the kept copy, and the message says how to remove it.
// A failed or cancelled restore drops the new database it made, and nothing else. If someone
// connects to the target while the restore runs, the renames are refused by the server: both
// databases are then left as they are and the message names the restored one.
// The statements run on the maintenance database "postgres" of the same server. Before anything
// else the run drops what killed runs left, "<target>_restore_<yyyymmdd_hhmmss>" databases nobody
// is connected to, saying so. The password reaches pg_restore in a private password file.
class DatabaseRestore : public ToolJob {
    Q_OBJECT
public:
    DatabaseRestore(db::ConnectionSettings target, QString file, QObject* parent = nullptr);
    // A restore still running is killed and its new database dropped.
    ~DatabaseRestore() override;

    // Directories searched for pg_restore before PATH; by default those of the server's version.
    void setToolDirectories(const QStringList& directories) { m_toolDirectories = directories; }
    // The moment the names are stamped with; by default the start of the restore.
    void setStamp(const QDateTime& moment) { m_stamp = moment; }

    const QString& database() const { return m_target.database; }
    // Names of the run (known once it has started).
    const QString& restoredName() const { return m_restoredName; }
    const QString& previousName() const { return m_previousName; }
    // Whether the target existed and is now kept under previousName().
    bool keptPrevious() const { return m_keptPrevious; }

    // "<name>_before_<yyyymmdd_hhmmss>"
    static QString previousNameFor(const QString& database, const QDateTime& moment);
    // Sessions other than the caller's connected to the database. Throws db::Error.
    static int otherSessions(db::Session& session, const QString& database);

protected:
    void begin() override;
    void toolFinished(bool ok) override;
    void discard() override;
    QString cancelledText() const override;

private:
    enum class Step { List, Restore };
    void restoreIntoNewDatabase();
    void swapNames();
    void removeLeftovers();
    // Why the restored database is not the program's, or empty. Throws db::Error.
    QString refusalOfRestored();
    // What the file holds that the program does not make; empty when it may be restored.
    QStringList screenFile();
    // What the loading role owns becomes the restoring role's, and the loading role goes.
    void handOver();
    void dropLoader();
    // The restored database brought up to date and its rights given. Throws db::Error.
    void prepareRestored();
    // The operators' groups of the target as it is now.
    QStringList groupsOfTarget();
    // Takes CONNECT and TEMPORARY on the kept copy from everyone who had them.
    void closePrevious();

    db::ConnectionSettings m_target;
    QString m_file;
    QStringList m_toolDirectories; // empty: those of the server's version
    QDateTime m_stamp;
    std::unique_ptr<db::Session> m_admin;
    db::ConnectionSettings m_connected;
    std::unique_ptr<PasswordFile> m_passwordFile;
    QString m_program;
    Step m_step = Step::List;
    QString m_restoredName, m_previousName;
    bool m_madeDatabase = false;
    bool m_keptPrevious = false;
    QStringList m_previousGroups, m_fileGroups, m_grantedGroups;
    QString m_loader; // the role pg_restore loads as, when the restoring role is a superuser
};

} // namespace backup
