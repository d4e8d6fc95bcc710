// Reading a backup before anything of it runs: only what the program's schema steps make is let in.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace backup {

// A restore runs the statements of the backup file on the server as the role that restores,
// usually a superuser. A file may have been made by anyone (or changed after it was made), so
// before pg_restore runs anything the file's table of contents ("pg_restore --list") and the
// very statements pg_restore would send ("pg_restore --no-owner -f -") are read, and the file is
// refused unless it holds only:
// - the schema korvel and the extension pgcrypto in it, no other schema, extension, event
//   trigger, language, cast, rule, policy, type or large object;
// - the functions, views and triggers the schema steps make (the archives' views by their name
//   pattern); the tables, sequences, indexes, keys and defaults that hold the register's data
//   (also tables another set-up's register brought along), whose definitions call no function
//   beyond the few the steps use: a CHECK or an index that calls a function would run it while
//   the data loads;
// - no function that runs as its owner but the program's own, exactly as the program makes it;
//   at the program's own schema version every function and view as the program makes it;
// - grants only to PUBLIC, to roles the server has, or to roles the backup itself lets use the
//   schema (the operators' groups);
// - each entry one statement of its kind, each data block a plain COPY into a table of the
//   schema, and nothing else between them but the settings pg_restore itself sends.
class DumpScreening {
public:
    // Roles the server knows: grants to them are let in.
    void setKnownRoles(const QSet<QString>& roles) { m_roles = roles; }

    // Reads the table of contents as "pg_restore --list" prints it.
    void readList(const QString& list);
    // Reads the statements as "pg_restore --no-owner -f -" prints them, line by line.
    void readScript(const QByteArray& script);

    // What is refused, one line each (at most a few dozen); empty when the file may be restored.
    QStringList refusals();
    // The highest schema step the backup's korvel.schema_version records (0: none).
    int schemaVersion() const { return m_schemaVersion; }
    // The roles the backup lets use the schema korvel (its operators' groups), known after
    // refusals().
    const QSet<QString>& schemaUsers() const { return m_schemaUsers; }

private:
    struct Section {
        QString type, name, schema;
        QString text; // the statements, without the settings pg_restore sends
    };
    void refuse(const QString& text);
    void checkEntry(const QString& desc, const QString& schema, const QString& tag);
    void checkSection(const Section& s);
    void checkGrants(const Section& s);
    void checkCalls(const Section& s, const QStringList& allowed);

    QSet<QString> m_roles;
    QHash<QString, int> m_listed;  // entries of the table of contents by type
    QHash<QString, int> m_written; // sections of the script by type
    QList<Section> m_sections;
    QSet<QString> m_schemaUsers; // roles the backup grants USAGE on the schema korvel
    QStringList m_refusals;
    int m_schemaVersion = 0;
    bool m_listRead = false, m_scriptRead = false;
};

} // namespace backup
