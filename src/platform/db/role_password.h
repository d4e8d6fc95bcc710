// A role's password as the server stores it, made on the client.
#pragma once

#include <QString>

namespace db {

class Session;

// The password encrypted for `role` the way the server is set to (password_encryption, SCRAM by
// default), as a quoted SQL literal for CREATE ROLE ... PASSWORD: the clear text never reaches
// the server, its statement log or its activity view. Throws Error when libpq cannot make it.
QString encryptedPasswordLiteral(Session& session, const QString& role, const QString& password);

} // namespace db
