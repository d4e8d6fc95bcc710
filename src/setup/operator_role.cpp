#include "setup/operator_role.h"

#include "platform/db/error.h"
#include "platform/db/role_password.h"
#include "platform/db/session.h"

#include <QRegularExpression>

namespace setup {

namespace {

// The rights of the group in the session's database; %1 is the group.
const QString kGroupGrants = QStringLiteral(
    "do $$ begin create role %1 nologin; exception when duplicate_object then null; end $$;\n"
    "do $$ begin execute format('grant connect, temporary on database %I to %1', current_database()); "
    "end $$;\n"
    "grant usage, create on schema korvel to %1;\n"
    "grant select, insert, update, delete on all tables in schema korvel to %1;\n"
    "revoke insert, update, delete on korvel.schema_version from %1;\n"
    "grant usage, select, update on all sequences in schema korvel to %1;\n"
    "grant execute on all functions in schema korvel to %1;\n"
    "alter default privileges in schema korvel grant select, insert, update, delete on tables to %1;\n"
    "alter default privileges in schema korvel grant usage, select, update on sequences to %1;\n");

// What an operator creates (a payment archive) is the group's to read and write as well.
const QString kMemberDefaults = QStringLiteral(
    "alter default privileges for role %1 in schema korvel grant select, insert, update, delete on "
    "tables to %2;\n"
    "alter default privileges for role %1 in schema korvel grant usage, select, update on sequences "
    "to %2;\n");

const QString kRoleFlags = QStringLiteral("select rolsuper from pg_roles where rolname = :name");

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
    session.execScript(kGroupGrants.arg(group));
    if (exists)
        session.execScript(QStringLiteral("alter role %1 login nosuperuser password %2;\ngrant %3 to %1;\n")
                               .arg(name, literal, group));
    else
        session.execScript(
            QStringLiteral("create role %1 login password %2 in role %3;\n").arg(name, literal, group));
    session.execScript(kMemberDefaults.arg(name, group));
    tx.commit();
    return exists ? Outcome::Updated : Outcome::Created;
}

} // namespace setup
