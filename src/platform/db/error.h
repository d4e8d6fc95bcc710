// Error raised by the data-access layer: the server's message and its SQLSTATE.
#pragma once

#include "platform/errors/failure.h"

#include <QString>

namespace db {

// A failure whose message is the server's (or libpq's) own text, without a trailing line break;
// db::failureText() says what happened in front of it for the operator.
class Error : public errors::Failure {
public:
    explicit Error(const QString& message = QString(), const QString& sqlState = QString(),
                   const QString& constraint = QString())
        : errors::Failure(message), m_sqlState(sqlState), m_constraint(constraint) {}

    // Five-character SQLSTATE ("23505" unique violation, "23503" foreign key...), empty when
    // the failure did not come from the server (connection lost, bad parameter).
    const QString& sqlState() const { return m_sqlState; }

    // The name of the constraint a refused row broke ("lgota_znachl_range"), empty otherwise:
    // the same whatever language the server speaks.
    const QString& constraintName() const { return m_constraint; }

    bool isCheckViolation() const { return m_sqlState == QLatin1String("23514"); }
    bool isUniqueViolation() const { return m_sqlState == QLatin1String("23505"); }
    bool isForeignKeyViolation() const { return m_sqlState == QLatin1String("23503"); }
    bool isIntegrityViolation() const { return m_sqlState.startsWith(QLatin1String("23")); }
    // The connection broke after a COMMIT (or a statement outside a transaction, which commits
    // by itself) was sent and before its answer came: the work may or may not be in the
    // database, and only a look at it tells.
    bool isCommitInDoubt() const { return m_sqlState == QLatin1String("08007"); }
    // Another session holds the row (lock_timeout ran out) or the statement ran past
    // statement_timeout or was cancelled: nothing of it was written.
    bool isLockTimeout() const { return m_sqlState == QLatin1String("55P03"); }
    bool isCancelled() const { return m_sqlState == QLatin1String("57014"); }

private:
    QString m_sqlState;
    QString m_constraint;
};

} // namespace db

#include <QMetaType>
Q_DECLARE_METATYPE(db::Error)
