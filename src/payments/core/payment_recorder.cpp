// Recording and deleting payments in one transaction each.
#include "payments/core/payment_recorder.h"

#include "billing/balance_writer.h"
#include "billing/clock.h"
#include "payments/core/payment_statements.h"
#include "platform/db/error.h"
#include "platform/db/session.h"

namespace payments {

QString PaymentRecorder::unknownAccountText(qint64 account) {
    return QStringLiteral("Лицевой счет %1 не зарегистрирован").arg(account);
}

void PaymentRecorder::checkEnteredDate(const QDate& date) {
    if (!date.isValid())
        throw PaymentError(PaymentError::Kind::InvalidDate, noDateText());
    const QDate today = billing::Clock::today();
    if (qAbs(date.daysTo(today)) > kEnteredDateDays)
        throw PaymentError(PaymentError::Kind::InvalidDate,
                           QStringLiteral("Дата платежа %1 отстоит от сегодняшней (%2) больше чем на год: "
                                          "платеж не записан")
                               .arg(date.toString(QStringLiteral("dd.MM.yyyy")),
                                    today.toString(QStringLiteral("dd.MM.yyyy"))));
}

qint64 PaymentRecorder::recordPayment(qint64 account, const QDate& date, money::Money amount,
                                      const QString& place) {
    if (!date.isValid())
        throw PaymentError(PaymentError::Kind::InvalidDate, noDateText());
    if (amount.kopecks() <= 0)
        throw PaymentError(PaymentError::Kind::InvalidAmount, invalidAmountText());
    // The amount travels as its exact decimal text; the server reads it as numeric.
    const QString amountText = amount.toFileString();
    db::Transaction transaction(m_session);
    if (!billing::BalanceWriter(m_session).addToPaidSum(account, amount))
        throw PaymentError(PaymentError::Kind::UnknownAccount, unknownAccountText(account));
    const db::Result inserted = m_session.exec(
        sql::kInsertPayment, {{QStringLiteral("id_abonenta"), account},
                              {QStringLiteral("data_platega"), date},
                              {QStringLiteral("summa_platega"), amountText},
                              {QStringLiteral("prizn"), place.isEmpty() ? QVariant() : QVariant(place)}});
    const qint64 id = inserted.scalar().toLongLong();
    transaction.commit();
    return id;
}

PaymentRecorder::Deletion PaymentRecorder::deletePayment(qint64 paymentId, bool writeOff) {
    db::Transaction transaction(m_session);
    const db::Result deleted =
        m_session.exec(sql::kDeletePayment, {{QStringLiteral("oplata_id"), paymentId}});
    if (deleted.rowCount() != 1)
        throw PaymentError(PaymentError::Kind::NotFound,
                           QStringLiteral("Платеж %1 в реестре платежей не найден").arg(paymentId));
    Deletion d;
    d.account = deleted.value(0, QStringLiteral("id_abonenta")).toLongLong();
    const QString amountText = deleted.text(0, deleted.columnIndex(QStringLiteral("summa_platega")));
    // The amount as the server wrote it (numeric as text), exactly; one that cannot be read to the
    // kopeck is not written off as some other amount.
    const std::optional<money::Money> amount = money::Money::fromDecimal(amountText.toLatin1());
    if (!amount)
        throw db::Error(QStringLiteral("Сумма платежа %1 не прочитана: платеж не удален").arg(amountText));
    d.amount = *amount;
    if (writeOff)
        d.writtenOff = billing::BalanceWriter(m_session).writeOff(d.account, d.amount);
    transaction.commit();
    return d;
}

std::optional<qint64> PaymentRecorder::payerOf(qint64 paymentId) {
    const db::Result r = m_session.read(sql::kPayerOfPayment, {{QStringLiteral("oplata_id"), paymentId}});
    if (r.rowCount() == 0)
        return std::nullopt;
    return r.value(0, 0).toLongLong();
}

} // namespace payments
