#include "shell/core/login_check.h"

#include "platform/db/error.h"
#include "platform/db/session.h"

namespace shell {

const QString LoginCheck::kMasterCode = QStringLiteral("9086");
const QString LoginCheck::kListSql = QStringLiteral("select id_parol, data_vvoda from korvel.parol_list()");
const QString LoginCheck::kInsertSql = QStringLiteral("select korvel.parol_add(cast(:parol as text))");
const QString LoginCheck::kDeleteSql =
    QStringLiteral("select korvel.parol_remove(cast(:id_parol as integer))");
const QString LoginCheck::kMatchSql = QStringLiteral("select korvel.parol_matches(cast(:typed as text))");

LoginResult LoginCheck::check(db::Session& session, const QString& typed) {
    if (typed == kMasterCode)
        return LoginResult::Administrator;
    if (typed.isEmpty())
        return LoginResult::Refused; // the list never holds an empty password
    // Not a mere read: a hash of fewer rounds than new ones get is made anew on a match.
    return session.exec(kMatchSql, {{QStringLiteral("typed"), typed}}).scalar().toBool()
               ? LoginResult::Operator
               : LoginResult::Refused;
}

} // namespace shell
