// The database role an operator's workstation connects as: no superuser, only what the
// workstation needs.
#pragma once

#include <QString>

namespace db {
class Session;
}

namespace setup {

// The rights sit on a group role (NOLOGIN) and every operator role is a member of it:
// - connecting to the database and creating temporary tables (the bank import stages there);
// - the schema korvel: reading and writing every table and view, using its sequences and
//   functions, and creating objects in it (a payment archive is a table and a view of its own);
//   korvel.schema_version is only read;
// - default privileges, so that what is created later in the schema (a payment archive made by
//   any operator, or a table of a later schema step made by the administrator who sets up the
//   roles) is read and written by the whole group as well.
// Setting up is done by a superuser (or a role that may create roles) on the database itself;
// the group and the role are the cluster's, the grants are the database's, so the same roles
// serve several databases when each is set up.
class OperatorRole {
public:
    static inline const QString kDefaultGroup = QStringLiteral("korvel_operator");

    // Role names are kept to lower-case letters, digits and "_" (starting with a letter or "_"),
    // at most 63 characters, so that they are written into statements without quoting.
    static bool isValidName(const QString& name);

    enum class Outcome { Created, Updated };
    // Creates the group when missing and grants it the rights in the session's database, then
    // creates the login role `name` in the group with the password, or, when the role exists,
    // sets its password and makes it a member. Refuses (db::Error) a name that is not valid, an
    // empty password, and an existing role that is a superuser. One transaction.
    static Outcome setUp(db::Session& session, const QString& name, const QString& password,
                         const QString& group = kDefaultGroup);
};

} // namespace setup
