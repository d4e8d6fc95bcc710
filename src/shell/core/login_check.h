// Checking a typed password against the master code and the operators' passwords.
#pragma once

#include <QString>

namespace db {
class Session;
}

namespace shell {

enum class LoginResult { Refused, Operator, Administrator };

class LoginCheck {
public:
    static const QString kMasterCode; // "9086": admits the administrator, never stored

    // The master code, else a stored password: exact, case-sensitive comparison of the whole text.
    // The passwords are stored as one-way hashes and compared by the server, in a function that
    // alone may read them; the client never does. A server that cannot be asked throws db::Error
    // (the master code needs no server).
    static LoginResult check(db::Session& session, const QString& typed);

    // The list: entry numbers and dates, never the hashes.
    static const QString kListSql;
    // Adding (:parol, returns the entry number) and removing (:id_parol) are the database
    // administrator's: an operator's role is refused (SQLSTATE 42501).
    static const QString kInsertSql;
    static const QString kDeleteSql;
    // Whether a stored password matches :typed.
    static const QString kMatchSql;
};

} // namespace shell
