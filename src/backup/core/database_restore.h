// Restoring the workstation's database from a backup file, keeping the database it replaces.
#pragma once

#include "backup/core/archive_rows.h"
#include "backup/core/pg_tools.h"
#include "backup/core/tool_job.h"
#include "platform/db/connection_settings.h"

#include <QDateTime>
#include <memory>

namespace db {
class Session;
}

namespace backup {

// Restores the database of the connection settings (the target) from a pg_dump file. Nothing of
// the file's SQL text is ever run: the file gives rows, and the program makes everything else.
//  1. checks the file with "pg_restore --list", then reads what it holds and the statements it
//     would run, and refuses with a message what the program's schema steps do not make
//     (DumpScreening): a clear word for a file that is not a backup of a register;
//  2. refuses while other sessions are connected to the target, naming how many;
//  3. has pg_restore write the file's rows as text ("--data-only") into a file without a name,
//     and reads from them the schema version the backup was made at; a file without the
//     register's schema version, or with one newer than this program, is refused;
//  4. makes a new database "<target>_restore_<yyyymmdd_hhmmss>" and builds the register in it
//     with the program's own schema steps up to that version (the month's archives the file
//     holds by the program's own function), every object the superuser's;
//  5. loads the rows of the program's own tables only, each table by the program's own
//     "COPY ... FROM STDIN" of the columns it has, through a connection that logs in as a role
//     made for the run (no superuser, member of nothing, allowed to insert into those tables and
//     no more), in one transaction; the rows meet the schema's checks, and a row refused is
//     named with its table and why. Tables and rows of any other name are left out and named.
//     The keys between tables are checked after the load, and the sequences set as the file
//     sets them. The role is dropped however the run ends;
//  6. brings the register up to date with the remaining steps, takes from PUBLIC what the
//     register keeps from it, and grants the operators' groups (those of the target, and
//     korvel_operator, as far as the server has them) their rights, without touching a role or
//     password;
//  7. only then renames in one transaction the target to "<target>_before_<yyyymmdd_hhmmss>"
//     and the new database to the target's name (a target that does not exist yet just gets
//     the new one); nobody but its owner and superusers may connect to the kept copy, and the
//     message says how to remove it.
// A failed or cancelled restore drops the new database it made, and nothing else. If someone
// connects to the target while the restore runs, the renames are refused by the server: both
// databases are then left as they are and the message names the restored one.
// The statements run on the maintenance database "postgres" of the same server. Before anything
// else the run drops what killed runs left, "<target>_restore_<yyyymmdd_hhmmss>" databases nobody
// is connected to, and their roles, saying so. pg_restore connects to no server.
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
    // Another set-up's register in the file: its empty amounts are taken as 0 (and said so)
    // instead of refusing the file.
    void setNullMoneyAsZero(bool zero) { m_nullMoneyAsZero = zero; }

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
    void workFinished() override;
    void discard() override;
    QString cancelledText() const override;

private:
    enum class Step { List, Rows };
    void readRows();
    // Builds the register in the new database and loads the file's rows into it, on a thread of
    // its own; then a refusal (the database dropped) or the names swapped.
    void restoreIntoNewDatabase();
    // The work of restoreIntoNewDatabase(): a refusal, or empty. Throws db::Error.
    QString buildRegister();
    void swapNames();
    void removeLeftovers();
    // The schema version the rows give, or a refusal; throws nothing.
    QString refusalOfVersion(int& version);
    // What the file holds that the program does not make; empty when it may be restored.
    QStringList screenFile();
    // Loads the rows into the register made at `version`; a refusal, or empty. Throws db::Error.
    QString loadRows(db::Session& restored, int version);
    // A register another set-up made (a backup taken before it was adopted): its rows are loaded
    // as text into tables of the file's schema and names, and taken over by the adoption, as
    // `korvelctl adopt` takes a register over. A refusal, or empty. Throws db::Error.
    QString adoptRows(db::Session& restored);
    void dropLoader();
    // The restored database brought up to date and its rights given. Throws db::Error.
    void prepareRestored(db::Session& restored);
    // The operators' groups of the target as it is now.
    QStringList groupsOfTarget();
    // Takes CONNECT and TEMPORARY on the kept copy from everyone who had them.
    void closePrevious();

    db::ConnectionSettings m_target;
    QString m_file;
    QStringList m_toolDirectories; // empty: those of the server's version
    QDateTime m_stamp;
    bool m_nullMoneyAsZero = false;
    std::unique_ptr<db::Session> m_admin;
    db::ConnectionSettings m_connected;
    std::unique_ptr<PasswordFile> m_passwordFile;
    std::unique_ptr<UnnamedFile> m_rows; // what pg_restore wrote of the file's data
    ArchiveRows m_found;                 // the blocks of rows in it
    QString m_refusal;                   // why the rows were not restored
    QString m_program;
    Step m_step = Step::List;
    QString m_restoredName, m_previousName;
    bool m_madeDatabase = false;
    bool m_keptPrevious = false;
    QStringList m_previousGroups, m_fileGroups, m_grantedGroups;
    QString m_loader;              // the role the rows are loaded as, while it exists
    bool m_listHasVersion = false; // the file's contents hold the program's record of schema steps
    QString m_foreignSchema;       // the schema of another set-up's register the file holds
};

} // namespace backup
