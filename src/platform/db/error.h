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

private:
    QString m_sqlState;
    QString m_constraint;
};

} // namespace db

#include <QMetaType>
Q_DECLARE_METATYPE(db::Error)
