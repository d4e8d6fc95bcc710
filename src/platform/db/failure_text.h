// What a database failure means to the person who meets it.
#pragma once

#include "platform/db/error.h"

namespace db {

struct ConnectionSettings;

// The caption every failure is shown under, by the windows and in the cores' outcomes alike.
inline const QString kFailureCaption = QStringLiteral("Ошибка");

enum class FailureKind {
    CannotConnect,  // no connection could be made (server down, password, database, network)
    ConnectionLost, // the connection broke: whatever was being written may not have been
    CommitInDoubt,  // the connection broke after a COMMIT went out: the work may be in the database
    Busy,           // another workstation holds the row, or the wait ran out or was cancelled
    WriteRefused,   // the server refused a change (a rule of the register, a conflict)
    AccessDenied,   // the role lacks the right to read or change what the statement touches
    NoRegister,     // the database has no register (the schema korvel or its tables are missing)
    ServerError,    // any other error the server reported
    Program,        // not from the server (a statement the program got wrong)
};

FailureKind failureKind(const Error& error);

// One line saying what happened, then the server's own text: "Нет связи с сервером базы
// данных: ...", "Сервер базы данных отказался записать изменения: ..." and so on.
QString failureText(const Error& error);

// A connection that could not be made at start-up: where the program tried (the host, port and
// user libpq tried, a service's included), libpq's text and what to check (that the server runs,
// the password, the database).
QString connectionFailureText(const Error& error, const ConnectionSettings& settings);

// The database names no register yet: how to make one.
QString noRegisterText(const QString& database);

} // namespace db
