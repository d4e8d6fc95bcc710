// The database roles the workstations connect as: no superuser, each only what its job needs.
#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Session;
}

namespace setup {

// The rights sit on group roles (NOLOGIN) and every login role is a member of one of them. Two
// jobs:
// - operators (korvel_operator): connecting and creating temporary tables (the bank imports stage
//   there); in the schema korvel reading what the workstation shows and writing the register:
//   subscribers, entrances and addresses, payments by hand, scanner and file, requests, notices
//   and mailing. They only read the requisites, the tariffs, the payment archives and their
//   totals, the overview's kept figures, the schema's version and the journal of the money
//   settings; they never read the password list (only check a typed password through its
//   function); they only draw numbers from the sequences (nextval), never set them;
// - office administrators (korvel_office_admin): all of that, and writing the requisites, the
//   tariffs (the tariff change), the month's archive (made only through
//   korvel.create_payment_archive), adding and removing passwords, and reading everything a
//   backup reads.
// Neither creates anything in the database or any of its schemas: what runs as the schema's
// owner is the owner's alone. A group's job is written on the role (its comment), so that the
// rights are given again after a restore or by `grant-operators` without being told.
// Setting up is done by a superuser on the database itself; the groups and the login roles are
// the cluster's, the grants are the database's, so the same roles serve several databases when
// each is set up.
class OperatorRole {
public:
    static inline const QString kDefaultGroup = QStringLiteral("korvel_operator");
    static inline const QString kDefaultAdminGroup = QStringLiteral("korvel_office_admin");

    enum class Job { Operators, Administrators };

    // Role names are kept to lower-case letters, digits and "_" (starting with a letter or "_"),
    // at most 63 characters, so that they are written into statements without quoting.
    static bool isValidName(const QString& name);

    // What an existing role given to setUp holds beyond a login and its group: its role
    // attributes ("CREATEDB") and the roles it is a member of ("member of pg_read_all_data").
    static QStringList extrasOf(db::Session& session, const QString& name, const QString& group);

    enum class Outcome { Created, Updated };
    // Creates the group when missing and grants it the rights of its job in the session's
    // database, then creates the login role `name` in the group with the password, or, when the
    // role exists, sets its password and makes it a member. Refuses (db::Error) a name that is not
    // valid, an empty password, a superuser, and an existing role that holds anything of
    // extrasOf() unless `strip` (then it is taken away and listed in *stripped). One transaction.
    static Outcome setUp(db::Session& session, const QString& name, const QString& password,
                         const QString& group = kDefaultGroup, Job job = Job::Operators, bool strip = false,
                         QStringList* stripped = nullptr);
    // Creates the group when missing (of the operators' job) and gives it exactly the rights of
    // its job in the session's database, taking away whatever it holds beyond them, in one
    // transaction, without touching any member or password (after a restore, or to mend the
    // rights). Refuses (db::Error) a name that is not valid and a group that is a superuser.
    static void grant(db::Session& session, const QString& group = kDefaultGroup);
    // The same inside the caller's transaction.
    static void grantInTransaction(db::Session& session, const QString& group);
    // Creates the group when missing, marks it with its job and gives it its rights (one
    // transaction).
    static void setUpGroup(db::Session& session, const QString& group, Job job);
    // The job the group is marked with (operators when it is not marked).
    static Job jobOf(db::Session& session, const QString& group);
    // Takes from PUBLIC what the register keeps from it (a database restored without its grants
    // gives PUBLIC the functions that run as their owner). Part of grant().
    static void restrictPublic(db::Session& session);
    // Takes CREATE on the schema public from PUBLIC where the cluster still grants it (clusters
    // made before PostgreSQL 15 do); whether it did.
    static bool closePublicSchema(db::Session& session);
    // "ROLE may create objects in schema SCHEMA" for every group of the database and each of its
    // members that can create in a schema of the database (through PUBLIC or any grant).
    static QStringList writableSchemas(db::Session& session);
    // The operators' groups of the session's database: the roles that cannot log in and may use
    // the schema korvel without owning it.
    static QStringList groupsOf(db::Session& session);

private:
    static void setUpGroupInTransaction(db::Session& session, const QString& group, Job job);
    static void giveRights(db::Session& session, const QString& group, Job job);
};

} // namespace setup
