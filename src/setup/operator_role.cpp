#include "setup/operator_role.h"

#include "platform/db/error.h"
#include "platform/db/role_password.h"
#include "platform/db/session.h"

#include <QRegularExpression>

namespace setup {

namespace {

// The group (made when missing, never able to log in or to do more than its members) and its
// rights in the session's database; %1 is the group. Objects in the schema are created only by its
// owner; the month's archive is made by korvel.create_payment_archive, which runs as the owner.
// The password list is reached only through its functions, adding and removing are not granted.
const QString kGroupGrants = QStringLiteral(
    "do $$ begin create role %1 nologin; exception when duplicate_object then null; end $$;\n"
    "alter role %1 nologin nosuperuser nocreaterole nocreatedb noreplication nobypassrls;\n"
    "do $$ begin execute format('grant connect, temporary on database %I to %1', current_database()); "
    "end $$;\n"
    "grant usage on schema korvel to %1;\n"
    "revoke create on schema korvel from %1;\n"
    "grant select, insert, update, delete on all tables in schema korvel to %1;\n"
    "revoke insert, update, delete on korvel.schema_version from %1;\n"
    // The overview's debts are taken only by korvel.take_overview_debts(), from the register itself.
    "revoke insert, update, delete on korvel.overview_debts, korvel.overview_debts_taken from %1;\n"
    "revoke all on korvel.parol from %1;\n"
    "grant usage, select, update on all sequences in schema korvel to %1;\n"
    "revoke all on sequence korvel.parol_id_parol_seq from %1;\n"
    "grant execute on all functions in schema korvel to %1;\n"
    "revoke execute on function korvel.parol_add(text), korvel.parol_remove(integer), "
    "korvel.create_payment_archive_view(text) from %1;\n"
    "alter default privileges in schema korvel grant select, insert, update, delete on tables to %1;\n"
    "alter default privileges in schema korvel grant usage, select, update on sequences to %1;\n");

// What the register keeps from PUBLIC: creating in the schema, the password list, and the
// functions that run as the schema's owner but the check of a typed password's peers.
const QString kRestrictPublic = QStringLiteral(
    "revoke create on schema korvel from public;\n"
    "revoke all on korvel.parol from public;\n"
    "revoke all on sequence korvel.parol_id_parol_seq from public;\n"
    "revoke execute on function korvel.parol_add(text), korvel.parol_remove(integer), "
    "korvel.parol_matches(text), korvel.parol_list(), korvel.parol_hash(text, text), "
    "korvel.create_payment_archive(text), korvel.create_payment_archive_view(text) from public;\n");

// What no workstation needs, taken from a role given to --operator that had it.
const QString kOperatorAttributes =
    QStringLiteral("login nosuperuser nocreaterole nocreatedb noreplication nobypassrls");

const QString kRoleFlags = QStringLiteral("select rolsuper from pg_roles where rolname = :name");

// The roles that may use the schema without owning it and cannot log in: the operators' groups.
const QString kGroupsSql =
    QStringLiteral("select distinct r.rolname from pg_namespace n cross join aclexplode(n.nspacl) a "
                   "join pg_roles r on r.oid = a.grantee "
                   "where n.nspname = 'korvel' and a.privilege_type = 'USAGE' and a.grantee <> n.nspowner "
                   "and not r.rolcanlogin and not r.rolsuper order by 1");

} // namespace

bool OperatorRole::isValidName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return pattern.match(name).hasMatch();
}

OperatorRole::Outcome OperatorRole::setUp(db::Session& session, const QString& name, const QString& password,
                                          const QString& group) {
    if (!isValidName(name))
        throw db::Error(
            QStringLiteral("the role name \"%1\" is not lower-case letters, digits and _").arg(name));
    if (!isValidName(group))
        throw db::Error(
            QStringLiteral("the group name \"%1\" is not lower-case letters, digits and _").arg(group));
    if (name == group)
        throw db::Error(QStringLiteral("the operator role and its group need different names"));
    if (password.isEmpty())
        throw db::Error(QStringLiteral("the operator's password is empty"));

    const QString literal = db::encryptedPasswordLiteral(session, name, password);
    db::Transaction tx(session);
    const db::Result existing = session.exec(kRoleFlags, {{QStringLiteral("name"), name}});
    const bool exists = existing.rowCount() > 0;
    if (exists && existing.value(0, 0).toBool())
        throw db::Error(QStringLiteral("the role %1 exists and is a superuser").arg(name));
    grantInTransaction(session, group);
    if (exists)
        session.execScript(QStringLiteral("alter role %1 %2 password %3;\ngrant %4 to %1;\n")
                               .arg(name, kOperatorAttributes, literal, group));
    else
        session.execScript(QStringLiteral("create role %1 %2 password %3 in role %4;\n")
                               .arg(name, kOperatorAttributes, literal, group));
    tx.commit();
    return exists ? Outcome::Updated : Outcome::Created;
}

void OperatorRole::grantInTransaction(db::Session& session, const QString& group) {
    if (!isValidName(group))
        throw db::Error(
            QStringLiteral("the group name \"%1\" is not lower-case letters, digits and _").arg(group));
    const db::Result flags = session.exec(kRoleFlags, {{QStringLiteral("name"), group}});
    if (flags.rowCount() > 0 && flags.value(0, 0).toBool())
        throw db::Error(QStringLiteral("the role %1 exists and is a superuser").arg(group));
    session.execScript(kRestrictPublic);
    session.execScript(kGroupGrants.arg(group));
}

void OperatorRole::restrictPublic(db::Session& session) {
    session.execScript(kRestrictPublic);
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
