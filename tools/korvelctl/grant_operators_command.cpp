// korvelctl grant-operators: gives the operators' and the office administrators' groups exactly
// their rights in the database again, taking away what they hold beyond them, without touching a
// role's password (after a restore, or to mend the rights).
#include "platform/db/session.h"
#include "setup/operator_role.h"
#include "tools/korvelctl/commands.h"

#include <QTextStream>

namespace korvelctl {

int runGrantOperators(const QStringList& args) {
    const ArgumentReader a(args, {QStringLiteral("--operator-group"), QStringLiteral("--admin-group")}, {});
    if (!a.ok())
        return usageError(a.error());
    const QString group = a.value(QStringLiteral("--operator-group"), setup::OperatorRole::kDefaultGroup);
    const QString adminGroup =
        a.value(QStringLiteral("--admin-group"), setup::OperatorRole::kDefaultAdminGroup);
    for (const auto& [option, name] : {std::pair{QStringLiteral("--operator-group"), group},
                                       std::pair{QStringLiteral("--admin-group"), adminGroup}})
        if (!setup::OperatorRole::isValidName(name))
            return usageError(
                QStringLiteral("%1 takes a name of lower-case letters, digits and _, not \"%2\"")
                    .arg(option, name));
    if (group == adminGroup)
        return usageError(
            QStringLiteral("the operators' and the administrators' groups need different names"));
    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    QTextStream out(stdout);
    // The two named groups get their jobs (made when missing); every other group of the database
    // keeps the job it is marked with.
    QStringList others = setup::OperatorRole::groupsOf(session);
    const setup::OperatorRole::Job job = setup::OperatorRole::jobOf(session, group);
    if (job == setup::OperatorRole::Job::Administrators)
        setup::OperatorRole::grant(session, group);
    else
        setup::OperatorRole::setUpGroup(session, group, setup::OperatorRole::Job::Operators);
    setup::OperatorRole::setUpGroup(session, adminGroup, setup::OperatorRole::Job::Administrators);
    others.removeAll(group);
    others.removeAll(adminGroup);
    for (const QString& g : std::as_const(others))
        setup::OperatorRole::grant(session, g);
    for (const QString& g : QStringList{group, adminGroup} + others)
        out << "granted the rights of group " << g << " ("
            << (setup::OperatorRole::jobOf(session, g) == setup::OperatorRole::Job::Administrators
                    ? "office administrators"
                    : "operators")
            << ") in database " << session.settings().database << "\n";
    out.flush();
    warnAboutWritableSchemas(session);
    return 0;
}

} // namespace korvelctl
