// Recording and deleting payments in one transaction each.
#include "payments/core/payment_recorder.h"

#include "billing/balance_writer.h"
#include "billing/clock.h"
#include "payments/core/payment_statements.h"
#include "platform/db/error.h"
#include "platform/db/session.h"

namespace payments {

// Names the account, unlike the desk's text for an unknown account, which takes its place in
// PaymentDesk::record.
QString PaymentRecorder::unknownAccountText(qint64 account) {
    return QStringLiteral("Лицевой счет %1 не зарегистрирован").arg(account);
}

// Throws InvalidDate for a missing date, or for one more than kEnteredDateDays from today; qAbs
// counts past and future dates alike.
void PaymentRecorder::checkEnteredDate(const QDate& date) {
    if (!date.isValid())
        throw PaymentError(PaymentError::Kind::InvalidDate, noDateText());
    // Today comes from billing::Clock::today(), not from the server's date that archiving reads.
    const QDate today = billing::Clock::today();
    if (qAbs(date.daysTo(today)) > kEnteredDateDays)
        throw PaymentError(PaymentError::Kind::InvalidDate,
                           QStringLiteral("Дата платежа %1 отстоит от сегодняшней (%2) больше чем на год: "
                                          "платеж не записан")
                               .arg(date.toString(QStringLiteral("dd.MM.yyyy")),
                                    today.toString(QStringLiteral("dd.MM.yyyy"))));
}

QString PaymentRecorder::inDoubtText(qint64 account, money::Money amount) {
    return QStringLiteral("Связь с сервером прервалась в момент записи платежа л. счета %1 на %2 руб.: "
                          "платеж МОГ БЫТЬ ЗАПИСАН. Не вводите его снова, не проверив платежи абонента.")
        .arg(account)
        .arg(amount.toString());
}

namespace {

// Reads the first row only, in the column order id, account, amount, date, place and notice that
// both key lookups share; no row means nothing is recorded under it, and an unreadable amount
// becomes zero.
std::optional<PaymentRecorder::KeyedPayment> keyedPayment(const db::Result& r) {
    if (r.rowCount() == 0)
        return std::nullopt;
    PaymentRecorder::KeyedPayment p;
    p.paymentId = r.value(0, 0).toLongLong();
    p.account = r.value(0, 1).toLongLong();
    p.amount = money::Money::fromDecimal(r.text(0, 2).toLatin1()).value_or(money::Money());
    p.date = r.value(0, 3).toDate();
    p.place = r.text(0, 4);
    p.notice = r.text(0, 5);
    return p;
}

} // namespace

// Finds the payment recorded under exactly this intent key.
std::optional<PaymentRecorder::KeyedPayment> PaymentRecorder::recordedUnder(const QString& key) {
    return keyedPayment(m_session.read(sql::kPaymentOfKey, {{QStringLiteral("key"), key}}));
}

// Finds a payment recorded for this notice key, whatever intent key it was recorded under.
std::optional<PaymentRecorder::KeyedPayment> PaymentRecorder::paidNotice(const QString& notice) {
    return keyedPayment(m_session.read(sql::kPaymentOfNotice, {{QStringLiteral("notice"), notice}}));
}

// Example: payment 12 of 1 May 2016 at Офис reads "№12 от 01.05.2016, Офис"; an invalid date or an
// empty place is left out.
QString PaymentRecorder::keyedPaymentText(const KeyedPayment& p) {
    QString text = QStringLiteral("№%1").arg(p.paymentId);
    if (p.date.isValid())
        text += QStringLiteral(" от ") + p.date.toString(QStringLiteral("dd.MM.yyyy"));
    if (!p.place.isEmpty())
        text += QStringLiteral(", ") + p.place;
    return text;
}

// Example: a debt of 500.00 and a charge of 300.00 over 3 months give 500.00 + 900.00 = 1400.00; a
// negative debt counts as zero, a result below kCeilingFloor is raised to it, and no row means an
// unknown account.
std::optional<money::Money> PaymentRecorder::ceilingFor(qint64 account, int months) {
    const db::Result r = m_session.read(sql::kDebtAndCharge, {{QStringLiteral("id_abonenta"), account}});
    if (r.rowCount() == 0)
        return std::nullopt;
    const money::Money debt = money::Money::fromDecimal(r.text(0, 0).toLatin1()).value_or(money::Money());
    const money::Money charge = money::Money::fromDecimal(r.text(0, 1).toLatin1()).value_or(money::Money());
    const money::Money c = (debt.isNegative() ? money::Money() : debt) + charge * months;
    return c < kCeilingFloor ? kCeilingFloor : c;
}

QString PaymentRecorder::aboveCeilingQuestion(qint64 account, money::Money amount, money::Money ceiling,
                                              int months) {
    return QStringLiteral("Записать платеж %1 руб. на л. счет %2? Это больше долга абонента и платы за %3 "
                          "месяцев вперед (%4 руб.).")
        .arg(amount.toString())
        .arg(account)
        .arg(months)
        .arg(ceiling.toString());
}

// Rows come in the order kPaymentsOfDay returns them, each read as id, exact amount and place; an
// unreadable amount is zero.
QList<PaymentRecorder::DayPayment> PaymentRecorder::paymentsOfDay(qint64 account, const QDate& date) {
    const db::Result r = m_session.read(sql::kPaymentsOfDay, {{QStringLiteral("id_abonenta"), account},
                                                              {QStringLiteral("data_platega"), date}});
    QList<DayPayment> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append({r.value(i, 0).toLongLong(),
                    money::Money::fromDecimal(r.text(i, 1).toLatin1()).value_or(money::Money()),
                    r.text(i, 2)});
    return out;
}

// A day without payments gives a sentence saying so, never an empty list.
QString PaymentRecorder::paymentsOfDayText(qint64 account, const QDate& date) {
    const QList<DayPayment> list = paymentsOfDay(account, date);
    const QString day = date.toString(QStringLiteral("dd.MM.yyyy"));
    if (list.isEmpty())
        return QStringLiteral("В реестре нет платежей л. счета %1 за %2.").arg(account).arg(day);
    QStringList items;
    for (const DayPayment& p : list)
        items << QStringLiteral("№%1 %2 руб. (%3)").arg(p.paymentId).arg(p.amount.toString(), p.place);
    return QStringLiteral("Платежи л. счета %1 за %2 в реестре, последний первым:\n").arg(account).arg(day) +
           items.join(QStringLiteral("\n"));
}

// Date and amount are checked before the transaction opens, so a refusal there touches nothing.
qint64 PaymentRecorder::recordPayment(qint64 account, const QDate& date, money::Money amount,
                                      const QString& place, const QString& key, const QString& notice) {
    if (!date.isValid())
        throw PaymentError(PaymentError::Kind::InvalidDate, noDateText());
    if (amount.kopecks() <= 0)
        throw PaymentError(PaymentError::Kind::InvalidAmount, invalidAmountText());
    // The amount travels as its exact decimal text; the server reads it as numeric.
    const QString amountText = amount.toFileString();
    // An empty place is bound as null, not as an empty string.
    const QVariant placeValue = place.isEmpty() ? QVariant() : QVariant(place);
    // Every write below runs in this transaction; any throw leaves before commit() is reached.
    db::Transaction transaction(m_session);
    // Should the server hold the COMMIT for its synchronous standby, the waiting window says what
    // is recorded already.
    m_session.setStandbyWaitText(standbyWaitText());
    // The subscriber's row is locked first: a second payment of the same intent, from another
    // workstation, waits here until this one has committed and then finds its key.
    if (!billing::BalanceWriter(m_session).addToPaidSum(account, amount, date))
        throw PaymentError(PaymentError::Kind::UnknownAccount, unknownAccountText(account));
    // addToPaidSum returned false when no subscriber row was found, which threw UnknownAccount
    // before this insert; the insert returns the new payment's id as its single value.
    const db::Result inserted =
        m_session.exec(sql::kInsertPayment, {{QStringLiteral("id_abonenta"), account},
                                             {QStringLiteral("data_platega"), date},
                                             {QStringLiteral("summa_platega"), amountText},
                                             {QStringLiteral("prizn"), placeValue}});
    const qint64 id = inserted.scalar().toLongLong();
    // A payment with an empty key gets no key row, so neither key lookup can find it.
    if (!key.isEmpty()) {
        try {
            m_session.exec(sql::kInsertPaymentKey,
                           {{QStringLiteral("key"), key},
                            {QStringLiteral("oplata_id"), id},
                            {QStringLiteral("id_abonenta"), account},
                            {QStringLiteral("summa_platega"), amountText},
                            {QStringLiteral("notice"), notice.isEmpty() ? QVariant() : QVariant(notice)},
                            {QStringLiteral("data_platega"), date},
                            {QStringLiteral("prizn"), placeValue}});
        } catch (const db::Error& e) {
            // Only a unique violation on the key means the intent is recorded already; any other
            // error passes on as db::Error.
            if (!e.isUniqueViolation())
                throw;
            throw PaymentError(PaymentError::Kind::AlreadyRecorded,
                               QStringLiteral("Платеж с ключом %1 уже записан").arg(key));
        }
    }
    // Commits only once payment, paid sum and key are all written.
    transaction.commit();
    return id;
}

// Deletes the payment row and reads its account and amount by column name from the row the
// statement returns.
PaymentRecorder::Deletion PaymentRecorder::deletePayment(qint64 paymentId, bool writeOff) {
    db::Transaction transaction(m_session);
    const db::Result deleted =
        m_session.exec(sql::kDeletePayment, {{QStringLiteral("oplata_id"), paymentId}});
    // Zero rows means the id is not in the register; any count other than one is refused the same
    // way.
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
    // The payment's key rows go too, so its intent no longer counts as recorded.
    m_session.exec(sql::kDeletePaymentKeys, {{QStringLiteral("oplata_id"), paymentId}});
    // With writeOff the balance writer is asked to take the amount off the subscriber and its
    // answer is kept in writtenOff; without it the paid sum is not touched here.
    if (writeOff)
        d.writtenOff = billing::BalanceWriter(m_session).writeOff(d.account, d.amount);
    // The payer's debt counts the payment even when the paid sum stays.
    m_session.note(db::Topic::Subscribers, d.account);
    transaction.commit();
    return d;
}

// The account of the payment, or nullopt when no payment has this id.
std::optional<qint64> PaymentRecorder::payerOf(qint64 paymentId) {
    const db::Result r = m_session.read(sql::kPayerOfPayment, {{QStringLiteral("oplata_id"), paymentId}});
    if (r.rowCount() == 0)
        return std::nullopt;
    return r.value(0, 0).toLongLong();
}

} // namespace payments
