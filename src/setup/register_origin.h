// Who made the register of a database: nobody yet, this program's installer, or another set-up.
#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Session;
}

namespace setup {

// This program's installer records every step it applies in korvel.schema_version (a step's
// number and script name). A schema that holds the register's tables without that record was
// made by another set-up (the workstation a company used before), in korvel, in public or in a
// schema of its own: the installer must not make a register beside it or run over it, and no
// program works on it until `korvelctl adopt` has taken it over. A table schema_version of
// another shape is the other set-up's own and says nothing.
class RegisterOrigin {
public:
    enum class Kind {
        None,    // no register yet: the installer makes one
        Ours,    // made by this program's installer
        Foreign, // the register's tables without the installer's record
    };
    static Kind of(db::Session& session);
    // The schemas that hold a register another set-up made, by name; empty where korvel is ours.
    static QStringList foreignSchemas(db::Session& session);
    // What the programs say on a register made by another set-up, and how to take it over.
    static QString foreignText(const QString& database, const QStringList& schemas = {});
};

} // namespace setup
