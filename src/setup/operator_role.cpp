#include "setup/operator_role.h"

#include "platform/db/error.h"
#include "platform/db/role_password.h"
#include "platform/db/session.h"

#include <QRegularExpression>

namespace setup {

namespace {

// The comments that mark a group's job on the role.
const QString kOperatorsMark = QStringLiteral("Korvel: operators");
const QString kAdministratorsMark = QStringLiteral("Korvel: office administrators");

// The group (made when missing, never able to log in or to do more than its members); %1 is the
// group. Its rights are given by kTakeBack and the job's grants below.
const QString kMakeGroup =
    QStringLiteral("do $$ begin create role %1 nologin; exception when duplicate_object then null; end $$;\n"
                   "alter role %1 nologin nosuperuser nocreaterole nocreatedb noreplication nobypassrls;\n");

// Everything the group holds in the database is taken back first, so that the grants after it are
// exactly what it holds: CREATE on the database and on every schema, every right on the tables,
// sequences and functions of the schema korvel, and the default privileges it was given there.
const QString kTakeBack = QStringLiteral(
    "do $$ declare r record; begin\n"
    "  execute format('revoke all on database %I from %1', current_database());\n"
    "  execute format('grant connect, temporary on database %I to %1', current_database());\n"
    "  for r in select nspname from pg_catalog.pg_namespace\n"
    "           where nspname !~ '^pg_(toast|temp_|toast_temp_)' loop\n"
    "    execute format('revoke create on schema %I from %1', r.nspname);\n"
    "  end loop;\n"
    "  for r in select g.rolname from pg_catalog.pg_auth_members m join pg_catalog.pg_roles g on g.oid = "
    "m.roleid\n"
    "           where m.member = '%1'::regrole loop\n"
    "    execute format('revoke %I from %1', r.rolname);\n"
    "  end loop;\n"
    "end $$;\n"
    "revoke all on all tables in schema korvel from %1;\n"
    "revoke all on all sequences in schema korvel from %1;\n"
    "revoke all on all functions in schema korvel from %1;\n"
    "alter default privileges in schema korvel revoke all on tables from %1;\n"
    "alter default privileges in schema korvel revoke all on sequences from %1;\n"
    "grant usage on schema korvel to %1;\n");

// What both jobs only read however else they may write: the schema's version, the overview's kept
// figures (taken by korvel.take_overview_debts() from the register itself) and the journal.
const QString kReadOnlyForAll =
    QStringLiteral("korvel.schema_version, korvel.overview_debts, korvel.overview_debts_taken, "
                   "korvel.overview_closed_charges, "
                   "korvel.settings_journal");

// The operators: the register read and written but the office's money settings, the archives and
// what every job only reads; the password list never; sequences only drawn from.
const QString kOperatorGrants = QStringLiteral(
    "grant select, insert, update, delete on all tables in schema korvel to %1;\n"
    "revoke insert, update, delete on %2, korvel.dann, korvel.baner, korvel.tarifi, korvel.spisarh, "
    "korvel.archived_payment_totals from %1;\n"
    "revoke all on korvel.parol, korvel.login_failures from %1;\n"
    "revoke update, delete, truncate on korvel.account_journal from %1;\n"
    "do $$ declare r record; begin\n"
    "  for r in select c.relname from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = "
    "c.relnamespace\n"
    "           where n.nspname = 'korvel' and c.relname ~ '^(d_)?oplata([1-9]|1[0-2])_[0-9]{4}$' loop\n"
    "    execute format('revoke insert, update, delete on korvel.%I from %1', r.relname);\n"
    "  end loop;\n"
    "end $$;\n"
    "grant usage on all sequences in schema korvel to %1;\n"
    "revoke all on sequence korvel.parol_id_parol_seq from %1;\n"
    "grant execute on all functions in schema korvel to %1;\n"
    "revoke execute on function korvel.parol_add(text), korvel.parol_remove(integer), "
    "korvel.create_payment_archive(text), korvel.create_payment_archive_view(text), "
    "korvel.archive_rights(text) from %1;\n"
    "alter default privileges in schema korvel grant select on tables to %1;\n"
    "alter default privileges in schema korvel grant usage on sequences to %1;\n");

// The office's administrators: what the operators do, and the requisites, the tariffs, the
// archives, the password list through its functions; reading everything (a backup reads the list's
// hashes and the sequences' positions too).
const QString kAdministratorGrants = QStringLiteral(
    "grant select, insert, update, delete on all tables in schema korvel to %1;\n"
    "revoke insert, update, delete on %2, korvel.parol, korvel.login_failures from %1;\n"
    "revoke update, delete, truncate on korvel.account_journal from %1;\n"
    "grant usage, select on all sequences in schema korvel to %1;\n"
    "grant execute on all functions in schema korvel to %1;\n"
    "revoke execute on function korvel.create_payment_archive_view(text), korvel.archive_rights(text) "
    "from %1;\n"
    "alter default privileges in schema korvel grant select, insert, update, delete on tables to %1;\n"
    "alter default privileges in schema korvel grant usage, select on sequences to %1;\n");

// Each archive's rights follow the payment register's and the totals' (korvel.archive_rights).
const QString kArchiveRights = QStringLiteral(
    "do $$ declare r record; begin\n"
    "  for r in select substring(c.relname from '^oplata(.*)$') as archive from pg_catalog.pg_class c\n"
    "           join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
    "           where n.nspname = 'korvel' and c.relkind = 'r' and c.relname ~ "
    "'^oplata([1-9]|1[0-2])_[0-9]{4}$' loop\n"
    "    perform korvel.archive_rights(r.archive);\n"
    "  end loop;\n"
    "end $$;\n");

// What the register keeps from PUBLIC: creating in the schema, the password list, and the
// functions that run as the schema's owner but the check of a typed password's peers.
const QString kRestrictPublic = QStringLiteral(
    "revoke create on schema korvel from public;\n"
    "revoke all on korvel.parol from public;\n"
    "revoke all on sequence korvel.parol_id_parol_seq from public;\n"
    "revoke insert, update, delete, truncate, references, trigger on korvel.settings_journal from public;\n"
    "revoke execute on function korvel.parol_add(text), korvel.parol_remove(integer), "
    "korvel.parol_matches(text), korvel.parol_list(), korvel.parol_hash(text, text), "
    "korvel.create_payment_archive(text), korvel.create_payment_archive_view(text), "
    "korvel.archive_rights(text) from public;\n");

// What no workstation needs, taken from a role given to setUp.
const QString kLoginAttributes =
    QStringLiteral("login nosuperuser nocreaterole nocreatedb noreplication nobypassrls");

const QString kRoleFlags = QStringLiteral("select rolsuper, pg_catalog.shobj_description(oid, 'pg_authid') "
                                          "from pg_catalog.pg_roles where rolname = :name");

// The attributes an existing role holds beyond logging in.
const QString kAttributesSql = QStringLiteral(
    "select a.name from pg_catalog.pg_roles r cross join lateral (values (r.rolsuper, 'SUPERUSER'), "
    "(r.rolcreaterole, 'CREATEROLE'), (r.rolcreatedb, 'CREATEDB'), (r.rolreplication, 'REPLICATION'), "
    "(r.rolbypassrls, 'BYPASSRLS')) a(held, name) where r.rolname = :name and a.held order by 1");
// The roles an existing role is a member of, its group aside.
const QString kMembershipsSql = QStringLiteral(
    "select g.rolname from pg_catalog.pg_auth_members m join pg_catalog.pg_roles r on r.oid = m.member "
    "join pg_catalog.pg_roles g on g.oid = m.roleid where r.rolname = :name and g.rolname <> :group "
    "order by 1");

// Takes from the role %1 every membership but that of its group %2.
const QString kRevokeMemberships =
    QStringLiteral("do $$ declare r record; begin\n"
                   "  for r in select g.rolname from pg_catalog.pg_auth_members m\n"
                   "           join pg_catalog.pg_roles g on g.oid = m.roleid\n"
                   "           where m.member = '%1'::regrole and g.rolname <> '%2' loop\n"
                   "    execute format('revoke %I from %1', r.rolname);\n"
                   "  end loop;\n"
                   "end $$;\n");

// The roles that may use the schema without owning it and cannot log in: the groups.
const QString kGroupsSql = QStringLiteral(
    "select distinct r.rolname from pg_catalog.pg_namespace n cross join pg_catalog.aclexplode(n.nspacl) a "
    "join pg_catalog.pg_roles r on r.oid = a.grantee "
    "where n.nspname = 'korvel' and a.privilege_type = 'USAGE' and a.grantee <> n.nspowner "
    "and not r.rolcanlogin and not r.rolsuper order by 1");

// The groups and their members that can create in a schema of the database, and where.
const QString kWritableSql = QStringLiteral(
    "with g as (select r.oid, r.rolname from pg_catalog.pg_namespace n "
    "           cross join pg_catalog.aclexplode(n.nspacl) a join pg_catalog.pg_roles r on r.oid = a.grantee "
    "           where n.nspname = 'korvel' and a.privilege_type = 'USAGE' and a.grantee <> n.nspowner "
    "             and not r.rolcanlogin and not r.rolsuper), "
    "who as (select g.rolname from g union "
    "        select r.rolname from pg_catalog.pg_auth_members m join g on g.oid = m.roleid "
    "        join pg_catalog.pg_roles r on r.oid = m.member where not r.rolsuper) "
    "select who.rolname, n.nspname from who cross join pg_catalog.pg_namespace n "
    "where n.nspname !~ '^pg_(toast|temp_|toast_temp_)' "
    "  and pg_catalog.has_schema_privilege(who.rolname, n.oid, 'CREATE') order by 1, 2");

const QString kPublicCreate = QStringLiteral(
    "select exists (select 1 from pg_catalog.pg_namespace n cross join pg_catalog.aclexplode(n.nspacl) a "
    "where n.nspname = 'public' and a.grantee = 0 and a.privilege_type = 'CREATE')");

void checkName(const QString& name, const char* what) {
    if (!OperatorRole::isValidName(name))
        throw db::Error(QStringLiteral("the %1 name \"%2\" is not lower-case letters, digits and _")
                            .arg(QLatin1String(what), name));
}

} // namespace

bool OperatorRole::isValidName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return pattern.match(name).hasMatch();
}

QStringList OperatorRole::extrasOf(db::Session& session, const QString& name, const QString& group) {
    QStringList extras;
    const db::Result attributes = session.exec(kAttributesSql, {{QStringLiteral("name"), name}});
    for (int i = 0; i < attributes.rowCount(); ++i)
        extras << attributes.text(i, 0);
    const db::Result memberships =
        session.exec(kMembershipsSql, {{QStringLiteral("name"), name}, {QStringLiteral("group"), group}});
    for (int i = 0; i < memberships.rowCount(); ++i)
        extras << QStringLiteral("member of %1").arg(memberships.text(i, 0));
    return extras;
}

OperatorRole::Outcome OperatorRole::setUp(db::Session& session, const QString& name, const QString& password,
                                          const QString& group, Job job, bool strip, QStringList* stripped) {
    checkName(name, "role");
    checkName(group, "group");
    if (name == group)
        throw db::Error(QStringLiteral("the login role and its group need different names"));
    if (password.isEmpty())
        throw db::Error(QStringLiteral("the role's password is empty"));

    const QString literal = db::encryptedPasswordLiteral(session, name, password);
    db::Transaction tx(session);
    const db::Result existing = session.exec(kRoleFlags, {{QStringLiteral("name"), name}});
    const bool exists = existing.rowCount() > 0;
    if (exists && existing.value(0, 0).toBool())
        throw db::Error(QStringLiteral("the role %1 exists and is a superuser").arg(name));
    if (exists) {
        const QStringList extras = extrasOf(session, name, group);
        if (!extras.isEmpty() && !strip)
            throw db::Error(
                QStringLiteral("the role %1 holds more than its job needs: %2 (--strip takes it away)")
                    .arg(name, extras.join(QStringLiteral(", "))));
        // Every membership but the group's goes (the role's attributes below).
        session.execScript(kRevokeMemberships.arg(name, group));
        if (stripped)
            *stripped = extras;
    }
    setUpGroupInTransaction(session, group, job);
    if (exists)
        session.execScript(QStringLiteral("alter role %1 %2 password %3;\ngrant %4 to %1;\n")
                               .arg(name, kLoginAttributes, literal, group));
    else
        session.execScript(QStringLiteral("create role %1 %2 password %3 in role %4;\n")
                               .arg(name, kLoginAttributes, literal, group));
    tx.commit();
    return exists ? Outcome::Updated : Outcome::Created;
}

void OperatorRole::setUpGroup(db::Session& session, const QString& group, Job job) {
    db::Transaction tx(session);
    setUpGroupInTransaction(session, group, job);
    tx.commit();
}

void OperatorRole::setUpGroupInTransaction(db::Session& session, const QString& group, Job job) {
    checkName(group, "group");
    const db::Result flags = session.exec(kRoleFlags, {{QStringLiteral("name"), group}});
    if (flags.rowCount() > 0 && flags.value(0, 0).toBool())
        throw db::Error(QStringLiteral("the role %1 exists and is a superuser").arg(group));
    session.execScript(kMakeGroup.arg(group));
    session.execScript(QStringLiteral("comment on role %1 is '%2';\n")
                           .arg(group, job == Job::Administrators ? kAdministratorsMark : kOperatorsMark));
    giveRights(session, group, job);
}

OperatorRole::Job OperatorRole::jobOf(db::Session& session, const QString& group) {
    const db::Result flags = session.exec(kRoleFlags, {{QStringLiteral("name"), group}});
    return flags.rowCount() > 0 && flags.text(0, 1) == kAdministratorsMark ? Job::Administrators
                                                                           : Job::Operators;
}

void OperatorRole::grantInTransaction(db::Session& session, const QString& group) {
    checkName(group, "group");
    const db::Result flags = session.exec(kRoleFlags, {{QStringLiteral("name"), group}});
    if (flags.rowCount() == 0) {
        setUpGroupInTransaction(session, group, Job::Operators);
        return;
    }
    if (flags.value(0, 0).toBool())
        throw db::Error(QStringLiteral("the role %1 exists and is a superuser").arg(group));
    session.execScript(kMakeGroup.arg(group));
    giveRights(session, group, jobOf(session, group));
}

void OperatorRole::giveRights(db::Session& session, const QString& group, Job job) {
    session.execScript(kRestrictPublic);
    session.execScript(kTakeBack.arg(group));
    session.execScript(
        (job == Job::Administrators ? kAdministratorGrants : kOperatorGrants).arg(group, kReadOnlyForAll));
    session.execScript(kArchiveRights);
}

void OperatorRole::restrictPublic(db::Session& session) {
    session.execScript(kRestrictPublic);
}

bool OperatorRole::closePublicSchema(db::Session& session) {
    if (!session.exec(kPublicCreate).value(0, 0).toBool())
        return false;
    session.exec(QStringLiteral("revoke create on schema public from public"));
    return true;
}

QStringList OperatorRole::writableSchemas(db::Session& session) {
    const db::Result r = session.exec(kWritableSql);
    QStringList found;
    for (int i = 0; i < r.rowCount(); ++i)
        found << QStringLiteral("%1 may create objects in schema %2").arg(r.text(i, 0), r.text(i, 1));
    return found;
}

void OperatorRole::grant(db::Session& session, const QString& group) {
    db::Transaction tx(session);
    grantInTransaction(session, group);
    tx.commit();
}

QStringList OperatorRole::groupsOf(db::Session& session) {
    const db::Result r = session.read(kGroupsSql);
    QStringList groups;
    for (int i = 0; i < r.rowCount(); ++i)
        groups << r.text(i, 0);
    return groups;
}

} // namespace setup
