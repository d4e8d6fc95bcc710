// Brings the schema korvel of a database up to date from the numbered setup scripts.
#pragma once

#include <QStringList>
#include <limits>

namespace db {
class Session;
}

namespace setup {

// The setup scripts are compiled into the program (schema/NNN_name.sql). Each is applied once,
// in order of its number, inside a transaction, and recorded in korvel.schema_version; running
// the installer again applies nothing. No script ever drops data.
class SchemaInstaller {
public:
    explicit SchemaInstaller(db::Session& session);

    // Names of all scripts, in order.
    static QStringList scripts();
    // The number of a script's name ("009_least_privilege.sql" gives 9).
    static int scriptNumber(const QString& name);
    // The number of the last script: the schema version this program makes.
    static int latestVersion();
    int currentVersion();
    // Applies the missing scripts numbered up to upTo (all by default); returns the names
    // applied. Throws db::Error.
    QStringList upgrade(int upTo = std::numeric_limits<int>::max());

private:
    db::Session& m_session;
};

} // namespace setup
