// The database role an operator's workstation connects as: no superuser, only what the
// workstation needs.
#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Session;
}

namespace setup {

// The rights sit on a group role (NOLOGIN) and every operator role is a member of it:
// - connecting to the database and creating temporary tables (the bank import stages there);
// - the schema korvel: reading and writing every table and view, using its sequences and
//   functions, but creating nothing in it (the month's payment archive is made by a function that
//   runs as the schema's owner); korvel.schema_version is only read; the password list only
//   through its functions, and only the administrator adds and removes passwords;
// - default privileges, so that what the administrator who sets up the roles creates later in
//   the schema (a table of a later schema step) is read and written by the whole group as well.
// Neither the group nor an operator role can log in as more than that: no superuser, no
// creating roles or databases, no replication, no bypassing row security.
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
    // Creates the group when missing and (re)grants it its rights in the session's database, in
    // one transaction, without touching any member or password (after a restore, or to mend the
    // rights). Refuses (db::Error) a name that is not valid and a group that is a superuser.
    static void grant(db::Session& session, const QString& group = kDefaultGroup);
    // The same inside the caller's transaction.
    static void grantInTransaction(db::Session& session, const QString& group);
    // Takes from PUBLIC what the register keeps from it (a database restored without its grants
    // gives PUBLIC the functions that run as their owner). Part of grant().
    static void restrictPublic(db::Session& session);
    // The operators' groups of the session's database: the roles that cannot log in and may use
    // the schema korvel without owning it.
    static QStringList groupsOf(db::Session& session);
};

} // namespace setup
