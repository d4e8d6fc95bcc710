// Checking a typed password against the master code and the operators' passwords.
#pragma once

#include <QStringList>

namespace db {
class Session;
}

namespace shell {

enum class LoginResult { Refused, Operator, Administrator };

class LoginCheck {
public:
    static const QString kMasterCode; // "9086": admits the administrator, never stored

    // Exact, case-sensitive comparison of the whole text.
    static LoginResult check(const QString& typed, const QStringList& passwords);
    // The password list as the login dialog reads it once at start.
    static QStringList readPasswords(db::Session& session);

    static const QString kListSql;
    static const QString kInsertSql;
    static const QString kDeleteSql;
};

} // namespace shell
