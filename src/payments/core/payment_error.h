// Refusals of the payment core, each with the text the operator is shown.
#pragma once

#include <QString>
#include <stdexcept>

namespace payments {

class PaymentError : public std::runtime_error {
public:
    enum class Kind {
        InvalidAmount,  // zero, negative or unreadable amount: nothing written
        InvalidDate,    // no payment date, or one too far from today: nothing written
        UnknownAccount, // no subscriber has the account: nothing written
        NotFound,       // the payment to delete is not in the register
        ArchiveExists,  // the month already has an archive: nothing changed
        ArchiveFailed,  // copying the register into the archive failed: nothing changed
    };

    PaymentError(Kind kind, const QString& message, const QString& detail = QString())
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_detail(detail) {}

    Kind kind() const { return m_kind; }
    // The operator's message ("Неверная сумма платежа", "Ошибка создания таблицы архива"...).
    const QString& message() const { return m_message; }
    // The server's own text behind a database failure, empty otherwise.
    const QString& detail() const { return m_detail; }

private:
    Kind m_kind;
    QString m_message;
    QString m_detail;
};

} // namespace payments
