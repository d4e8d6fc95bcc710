// Who made the register of a database: nobody yet, this program's installer, or another set-up.
#pragma once

#include <QString>

namespace db {
class Session;
}

namespace setup {

// This program's installer records every step it applies in korvel.schema_version. A schema
// korvel that holds the register's tables without that record was made by another set-up (the
// workstation a company used before): the installer must not run over it, and no program works
// on it until `korvelctl adopt` has taken it over.
class RegisterOrigin {
public:
    enum class Kind {
        None,    // no register yet: the installer makes one
        Ours,    // made by this program's installer
        Foreign, // the register's tables without the installer's record
    };
    static Kind of(db::Session& session);
    // What the programs say on a register made by another set-up, and how to take it over.
    static QString foreignText(const QString& database);
};

} // namespace setup
