#include "shell/core/login_check.h"

#include "platform/db/session.h"

namespace shell {

const QString LoginCheck::kMasterCode = QStringLiteral("9086");
const QString LoginCheck::kListSql = QStringLiteral("select * from korvel.parol");
const QString LoginCheck::kInsertSql = QStringLiteral("insert into korvel.parol (parol) values (:parol)");
const QString LoginCheck::kDeleteSql = QStringLiteral("delete from korvel.parol where id_parol = :id_parol");

LoginResult LoginCheck::check(const QString& typed, const QStringList& passwords) {
    if (typed == kMasterCode)
        return LoginResult::Administrator;
    return passwords.contains(typed, Qt::CaseSensitive) ? LoginResult::Operator : LoginResult::Refused;
}

QStringList LoginCheck::readPasswords(db::Session& session) {
    const db::Result r = session.exec(kListSql);
    QStringList out;
    const int c = r.columnIndex(QStringLiteral("parol"));
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, c);
    return out;
}

} // namespace shell
