// korvelctl grant-operators: gives the operators' group its rights in the database again, without
// touching a role's password (after a restore, or to mend the rights).
#include "platform/db/session.h"
#include "setup/operator_role.h"
#include "tools/korvelctl/commands.h"

#include <QTextStream>

namespace korvelctl {

int runGrantOperators(const QStringList& args) {
    const ArgumentReader a(args, {QStringLiteral("--operator-group")}, {});
    if (!a.ok())
        return usageError(a.error());
    const QString group = a.value(QStringLiteral("--operator-group"), setup::OperatorRole::kDefaultGroup);
    if (!setup::OperatorRole::isValidName(group))
        return usageError(
            QStringLiteral("--operator-group takes a name of lower-case letters, digits and _, not \"%1\"")
                .arg(group));
    db::Session session(a.value(QStringLiteral("--database"), CommonOptions().database));
    session.open();
    setup::OperatorRole::grant(session, group);
    QTextStream(stdout) << "granted the rights of group " << group << " in database "
                        << session.settings().database << "\n";
    return 0;
}

} // namespace korvelctl
