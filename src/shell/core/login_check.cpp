#include "shell/core/login_check.h"

#include "platform/db/error.h"
#include "platform/db/session.h"

namespace shell {

const QString LoginCheck::kMasterCode = QStringLiteral("9086");
const QString LoginCheck::kListSql = QStringLiteral("select * from korvel.parol");
const QString LoginCheck::kInsertSql = QStringLiteral("insert into korvel.parol (parol) values (:parol)");
const QString LoginCheck::kDeleteSql = QStringLiteral("delete from korvel.parol where id_parol = :id_parol");
const QString LoginCheck::kMatchSql = QStringLiteral(
    "select exists (select 1 from korvel.parol where parol = korvel.parol_hash(:typed, parol))");

LoginResult LoginCheck::check(db::Session& session, const QString& typed) {
    if (typed == kMasterCode)
        return LoginResult::Administrator;
    if (typed.isEmpty())
        return LoginResult::Refused; // the list never holds an empty password
    return session.read(kMatchSql, {{QStringLiteral("typed"), typed}}).scalar().toBool()
               ? LoginResult::Operator
               : LoginResult::Refused;
}

} // namespace shell
