/*
 * Encrypts a role's password on the client through libpq and returns it quoted as an SQL literal;
 * each libpq buffer is freed before the text is returned or an error is thrown.
 */
#include "platform/db/role_password.h"

#include "platform/db/error.h"
#include "platform/db/session.h"

#include <libpq-fe.h>

namespace db {

QString encryptedPasswordLiteral(Session& session, const QString& role, const QString& password) {
    // The connection must be open, since libpq asks the server through it.
    if (!session.isOpen())
        session.open();
    pg_conn* conn = session.m_conn;
    // With a null algorithm, libpq uses the one the server's password_encryption names.
    char* encrypted =
        PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(), nullptr);
    if (!encrypted)
        throw Error(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    char* literal = PQescapeLiteral(conn, encrypted, qstrlen(encrypted));
    PQfreemem(encrypted);
    if (!literal)
        throw Error(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    const QString result = QString::fromUtf8(literal);
    PQfreemem(literal);
    return result;
}

} // namespace db
