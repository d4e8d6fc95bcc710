// Refusals of the payment core, each with the text the operator is shown.
#pragma once

#include "platform/errors/failure.h"

namespace payments {

class PaymentError : public errors::Failure {
public:
    enum class Kind {
        InvalidAmount,   // zero, negative or unreadable amount: nothing written
        InvalidDate,     // no payment date, or one too far from today: nothing written
        UnknownAccount,  // no subscriber has the account: nothing written
        NotFound,        // the payment to delete is not in the register
        ArchiveExists,   // the month already has an archive: nothing changed
        ArchiveFailed,   // copying the register into the archive failed: nothing changed
        AlreadyRecorded, // a payment was recorded under the key before: nothing written now
    };

    // The message is the operator's ("Неверная сумма платежа", "Ошибка создания таблицы
    // архива"...); the detail the server's own text behind a database failure, empty otherwise.
    PaymentError(Kind kind, const QString& message, const QString& detail = QString())
        : errors::Failure(message, detail), m_kind(kind) {}

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace payments
