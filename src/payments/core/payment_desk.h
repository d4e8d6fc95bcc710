// The cash desk's decisions: what a scanned notice or a filled entry form becomes.
#pragma once

#include "billing/charge_statements.h"
#include "platform/money/money.h"

#include <QDate>
#include <QString>
#include <optional>

namespace db {
class Session;
}

namespace payments {

// What the desk answers for a scan or a filled form: a payment to record, a question to ask
// first, or a refusal. The windows and korvelctl scan show it; nothing is written until
// PaymentDesk::record() is given a Record answer.
struct DeskAnswer {
    enum class Kind { Record, Ask, Refuse };
    // What a question asks about; also what the operator has already confirmed (see Confirmed).
    enum Question {
        NoQuestion = 0,
        Repeat = 1, // the notice (or the form's payment) is recorded already
        Large = 2,  // the amount is above the subscriber's debt and the months' fee
        QrSum = 4,  // the QR code's sum is not the register's amount due
    };
    // The questions the operator has answered yes, or-ed together.
    using Confirmed = int;

    Kind kind = Kind::Refuse;
    Question question = NoQuestion;
    QString text; // the question or the refusal, as the operator reads it; empty for Record

    bool decoded = false; // account and amounts below were read from the scan (or typed)
    bool qr = false;      // read from the payment QR code
    qint64 account = 0;
    qint64 roubles = 0;              // the whole roubles the notice's codes carry
    money::Money amount;             // what is (or would be) recorded, to the kopeck
    std::optional<money::Money> due; // the register's exact amount due, recorded for a barcode's roubles
    QDate date;
    QString place;
    QString key;    // the key of the payment's intent, recorded with it
    QString notice; // the printed notice it pays; empty for a typed payment
};

// What became of a Record answer.
struct DeskResult {
    enum class Kind {
        Recorded,    // recorded (text empty), found recorded after a lost answer, or recorded on the
                     // primary server without the standby's confirmation (text says so)
        Ask,         // another workstation recorded the same notice a moment before: `question`
        Refused,     // nothing written; text says why
        NotRecorded, // the answer to COMMIT was lost and the key is not in the register: not written
        InDoubt,     // the answer was lost and the register could not be asked: it MAY BE RECORDED
    };
    Kind kind = Kind::Refused;
    qint64 paymentId = 0;
    QString text;
    DeskAnswer question;
    // Recorded on the primary server, let go before its synchronous standby confirmed it: a
    // payment like any other, with the text to tell the operator.
    bool unconfirmed = false;
};

// One class for every payment taken at the desk, by scan (F8, korvelctl scan) or typed (F7).
//
// A payment intent has a key that the register keeps with the payment (korvel.payment_keys), so
// whether it is recorded is known on every workstation and after every restart:
// - a scan's key is the printed notice itself: its account, the whole roubles its codes carry
//   (the barcode's amount field; the QR code's sum rounded as the barcode rounds it) and the
//   month of payment, so the barcode and the QR code of one notice are one key; a notice already
//   paid asks "Извещение уже оплачено …", and a payment the cashier confirms gets a key of its own;
// - a typed payment's key is made when its form is filled (newFormKey()) and kept until the form
//   changes; the same form sent again after a lost answer finds it.
//
// A scan is read whole or refused at once: the barcode of exactly the register's account width,
// the QR code with every field the notices carry. Questions come in the order Repeat, QrSum,
// Large; each one confirmed is passed back in `confirmed` and the next is asked.
class PaymentDesk {
public:
    // mode and monthsPerNotice: the charging settings the notices were printed with (the amount
    // due a barcode's roubles stand for); ceilingMonths: the workstation's
    // [Desk] PaymentCeilingMonths (0: never asked about a large amount).
    PaymentDesk(db::Session& session, billing::ChargingMode mode, int monthsPerNotice, int ceilingMonths);

    using Confirmed = DeskAnswer::Confirmed;

    // The scanner's text (without its terminating key) on the payment date and place given.
    DeskAnswer scan(const QString& text, const QDate& date, const QString& place, Confirmed confirmed = 0);
    // A form of the entry window with its key.
    DeskAnswer form(qint64 account, money::Money amount, const QDate& date, const QString& place,
                    const QString& key, Confirmed confirmed = 0);
    // Records a Record answer. A lost answer to COMMIT is settled by looking the key up.
    // Throws db::Error for a failure that is none of those DeskResult names.
    DeskResult record(const DeskAnswer& answer);

    static QString newFormKey();
    // The key of a printed notice: "notice:100245:917:2016-05".
    static QString noticeKey(qint64 account, qint64 roubles, const QDate& date);
    // The whole roubles the barcode carries for an amount to the kopeck (half up).
    static qint64 barcodeRoubles(money::Money amount);

    static QString place() { return QStringLiteral("Офис"); }
    static QString readErrorText();
    static QString unknownAccountText();
    static QString noTaxpayerNumberText();
    static QString nothingToPayText(qint64 amount);
    static QString amountTooLargeText(const QString& field);
    static QString foreignPayeeText(const QString& inn, const QString& personalAcc);
    static QString noAmountText(qint64 account);
    static QString qrReadErrorText();
    static QString qrCutText();
    static QString repeatQuestion(const DeskAnswer& answer, const QString& paymentText);
    static QString qrSumQuestion(money::Money sum, money::Money due);
    static QString recordedAfterDoubtText(qint64 paymentId);
    static QString notRecordedAfterDoubtText(qint64 account, money::Money amount);

    // The largest amount the ten-digit field holds: a signed 32-bit value less 1000000000.
    static constexpr qint64 kMaxAmount = 2147483647LL - 1000000000LL;

private:
    DeskAnswer readBarcode(const QString& text, DeskAnswer a);
    DeskAnswer readQr(const QString& text, DeskAnswer a);
    // The questions not confirmed yet, in their order; a Record answer with its key when none is left.
    DeskAnswer questions(DeskAnswer a, Confirmed confirmed);
    std::optional<money::Money> amountDue(qint64 account);

    db::Session& m_session;
    billing::ChargingMode m_mode;
    int m_monthsPerNotice;
    int m_ceilingMonths;
};

} // namespace payments
