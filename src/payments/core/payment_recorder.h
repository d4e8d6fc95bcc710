// Recording and deleting payments: the one way money reaches or leaves a subscriber's paid sum.
#pragma once

#include "payments/core/payment_error.h"
#include "platform/money/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace db {
class Session;
}

namespace payments {

// Every way of taking a payment (the entry window, the scanner, the bank import, korvelctl)
// records it here. A payment is one transaction: the row of korvel.oplata and
// "summa = summa + amount" of exactly that subscriber, computed by the server on the value
// stored at that moment, so a failure leaves neither and concurrent payments all count.
// Called inside an outer transaction, the work joins it.
class PaymentRecorder {
public:
    explicit PaymentRecorder(db::Session& session) : m_session(session) {}

    // Records one payment and returns its oplata_id. An empty place is stored as no place.
    // Throws PaymentError InvalidAmount (zero or negative amount), InvalidDate (no date) or
    // UnknownAccount, and db::Error when the server refuses a statement; nothing is written in
    // any case.
    // The key of the payment's intent (the scanned notice, the filled form, korvelctl pay's line)
    // is stored with the payment in its transaction, with the notice it paid when there is one;
    // a key already stored throws PaymentError AlreadyRecorded (see recordedUnder()), also when
    // another workstation stored it a moment before. A payment without a key (a test's, the
    // demo's) is recorded as it is.
    // A connection lost while the COMMIT was on its way throws db::Error with isCommitInDoubt():
    // the payment may or may not be recorded (recordedUnder() settles it for a keyed payment).
    qint64 recordPayment(qint64 account, const QDate& date, money::Money amount, const QString& place,
                         const QString& key = QString(), const QString& notice = QString());

    struct KeyedPayment {
        qint64 paymentId = 0;
        qint64 account = 0;
        money::Money amount;
        QDate date;
        QString place;
        QString notice;
    };
    // The payment recorded under the key, if any.
    std::optional<KeyedPayment> recordedUnder(const QString& key);
    // The latest payment recorded for the printed notice, if any.
    std::optional<KeyedPayment> paidNotice(const QString& notice);
    // "№12 от 31.05.2016, Офис": the payment as the cashier is told of it.
    static QString keyedPaymentText(const KeyedPayment& p);

    // The amount above which a typed payment is asked about first: the subscriber's debt today
    // (none when paid ahead) and `months` months of the monthly charge (the workstation's
    // setting), and never below kCeilingFloor. Nothing when no subscriber has the account.
    std::optional<money::Money> ceilingFor(qint64 account, int months);
    static constexpr money::Money kCeilingFloor = money::Money::fromKopecks(500000);
    static QString aboveCeilingQuestion(qint64 account, money::Money amount, money::Money ceiling,
                                        int months);

    struct DayPayment {
        qint64 paymentId = 0;
        money::Money amount;
        QString place;
    };
    // The subscriber's payments of the day in the register, the latest first (at most 20).
    QList<DayPayment> paymentsOfDay(qint64 account, const QDate& date);
    // "Платежи л. счета 100245 за 31.05.2016 в реестре: №12 44,44 (Офис); ..." or that there are none.
    QString paymentsOfDayText(qint64 account, const QDate& date);

    // A date a person typed or picked for a payment (the entry window, the scanner, korvelctl)
    // lies within a year of today; bank files carry their own dates and are not checked. Throws
    // PaymentError InvalidDate, with the text to show, for no date or one further away.
    static void checkEnteredDate(const QDate& date);
    static constexpr int kEnteredDateDays = 366;

    struct Deletion {
        qint64 account = 0;
        money::Money amount;
        bool writtenOff = false; // the payer's summa was lowered by the amount
    };
    // Deletes the payment and, when writeOff is set and a subscriber has its account, lowers that
    // subscriber's summa by the payment's amount, in one transaction. Throws PaymentError
    // NotFound when the register has no such payment (nothing changed) and db::Error on a refusal.
    Deletion deletePayment(qint64 paymentId, bool writeOff);

    // The account of the subscriber who made the payment, or nothing when the payment is not in
    // the register or no subscriber has its account.
    std::optional<qint64> payerOf(qint64 paymentId);

    // Operator's texts.
    static QString invalidAmountText() { return QStringLiteral("Неверная сумма платежа"); }
    // A payment whose COMMIT the server holds for the synchronous standby: recorded already.
    static QString standbyWaitText() {
        return QStringLiteral("Платеж записан на основном сервере и ждёт резервный…");
    }
    // ... and let go before the standby confirmed it (the operator went on, or the time-out).
    static QString unconfirmedText(qint64 paymentId) {
        return QStringLiteral("Платеж №%1 записан на основном сервере; резервный сервер его не подтвердил "
                              "(он недоступен или отстаёт). Платеж не повторяйте. Если резервный сервер "
                              "потерян, администратор разрешает работу без него: korvelctl standby off.")
            .arg(paymentId);
    }
    static QString noDateText() { return QStringLiteral("Введите дату платежа"); }
    static QString unknownAccountText(qint64 account);
    // A payment whose COMMIT lost its answer.
    static QString inDoubtText(qint64 account, money::Money amount);
    // Another workstation holds the subscriber's row (lock_timeout ran out): nothing was written.
    // The connection broke before the payment's COMMIT went out: nothing was written.
    static QString notWrittenText() {
        return QStringLiteral("Связь с сервером базы данных потеряна до записи: платеж не записан, "
                              "запишите его снова");
    }
    static QString busyText() {
        return QStringLiteral("Абонент сейчас изменяется на другом рабочем месте, повторите");
    }

private:
    db::Session& m_session;
};

} // namespace payments
