// The cash desk's decisions over scans and typed payments.
#include "payments/core/payment_desk.h"

#include "notices/codes/notice_codes.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/error.h"
#include "platform/db/failure_text.h"
#include "platform/db/session.h"

#include <QUuid>

namespace payments {

namespace {

const QString kPayee = QStringLiteral("select inn, r_shet from korvel.dann order by id limit 1");
// The narrowest and the widest account number of the register, in digits.
const QString kAccountWidths = QStringLiteral(
    "select length(min(id_abonenta)::text), length(max(id_abonenta)::text) from korvel.abonenti");

// The barcode ends in this many digits of amount field; readBarcode takes what lies between the
// taxpayer number and this field as the account.
constexpr int kAmountField = 10;
// Account width used when the subscriber table is empty and max() is null, just as 1 is used for
// the narrowest.
constexpr int kMaxAccountDigits = 18;
// The amount field holds the whole roubles plus this offset, so it is read back by subtracting it:
// a field of 1000000917 gives 917 roubles.
constexpr qint64 kFieldOffset = 1000000000LL;
// The same offset as money, added before notices::barcodeAmountField so that the field it returns
// compares with a scanned field, or turns back into roubles through kFieldOffset.
constexpr money::Money kBarcodeOffset = money::Money::fromKopecks(kFieldOffset * 100);

// True when every character is an ASCII digit; an empty text passes here and is caught by the
// width check in readBarcode instead.
bool allDigits(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

// Keeps whatever the answer has read so far (account, amounts, flags) and turns it into a refusal
// that asks nothing.
DeskAnswer refused(DeskAnswer a, const QString& text) {
    a.kind = DeskAnswer::Kind::Refuse;
    a.question = DeskAnswer::NoQuestion;
    a.text = text;
    return a;
}

// Keeps the answer's data and marks it as a question; the caller sends it again with that question
// or-ed into confirmed.
DeskAnswer asked(DeskAnswer a, DeskAnswer::Question question, const QString& text) {
    a.kind = DeskAnswer::Kind::Ask;
    a.question = question;
    a.text = text;
    return a;
}

} // namespace

// The charging settings serve only to build the amount-due statement; a ceilingMonths of 0 or less
// means the Large question is never asked.
PaymentDesk::PaymentDesk(db::Session& session, billing::ChargingMode mode, int monthsPerNotice,
                         int ceilingMonths)
    : m_session(session), m_mode(mode), m_monthsPerNotice(monthsPerNotice), m_ceilingMonths(ceilingMonths) {}

QString PaymentDesk::readErrorText() {
    return QStringLiteral("Ошибка считывания данных сканера штрих-кода \n         повторите сканирование");
}

QString PaymentDesk::unknownAccountText() {
    return QStringLiteral("Данный л. счет не зарегистрирован или \n такая запись в базе уже имеется");
}

QString PaymentDesk::noTaxpayerNumberText() {
    return notices::invalidInnMessage() + QStringLiteral(": штрих-код не прочитан, платеж не записан");
}

// Zero and negative amounts both come here from readBarcode; a negative one is shown with its
// sign, as an amount paid ahead.
QString PaymentDesk::nothingToPayText(qint64 amount) {
    if (amount == 0)
        return QStringLiteral("По извещению к оплате 0 руб.: платеж не записан");
    return QStringLiteral("По извещению к оплате %1 руб. (абонент заплатил вперед): платеж не записан")
        .arg(amount);
}

// The field is shown as it was scanned, offset included, beside kMaxAmount.
QString PaymentDesk::amountTooLargeText(const QString& field) {
    return QStringLiteral("Сумма в штрих-коде (%1) больше %2 руб.: платеж не записан")
        .arg(field)
        .arg(kMaxAmount);
}

// An empty number or account is shown as not given, never as a blank.
QString PaymentDesk::foreignPayeeText(const QString& inn, const QString& personalAcc) {
    return QStringLiteral(
               "QR-код выписан не нашей организации (ИНН получателя %1, счет %2): платеж не записан")
        .arg(inn.isEmpty() ? QStringLiteral("не указан") : inn,
             personalAcc.isEmpty() ? QStringLiteral("не указан") : personalAcc);
}

QString PaymentDesk::noAmountText(qint64 account) {
    return QStringLiteral("В QR-коде л. счета %1 нет суммы: введите платеж вручную (F7)").arg(account);
}

QString PaymentDesk::qrReadErrorText() {
    return QStringLiteral("QR-код не прочитан (нет лицевого счета или сумма не в копейках)\n"
                          "         повторите сканирование");
}

QString PaymentDesk::qrCutText() {
    return QStringLiteral("QR-код прочитан не полностью: платеж не записан\n         повторите сканирование");
}

// The opening words say the notice is paid when the answer has a notice key, and that the payment
// is recorded for a typed form; paymentText describes the payment the register already holds.
QString PaymentDesk::repeatQuestion(const DeskAnswer& a, const QString& paymentText) {
    return QStringLiteral("%1: л. счет %2, %3 руб. (%4). Записать новый платеж?")
        .arg(a.notice.isEmpty() ? QStringLiteral("Платеж уже записан")
                                : QStringLiteral("Извещение уже оплачено"))
        .arg(a.account)
        .arg(a.amount.toString(), paymentText);
}

QString PaymentDesk::qrSumQuestion(money::Money sum, money::Money due) {
    return QStringLiteral(
               "Сумма в QR-коде %1 руб. не равна сумме к оплате по реестру %2 руб. Записать %1 руб.?")
        .arg(sum.toString(), due.toString());
}

QString PaymentDesk::recordedAfterDoubtText(qint64 paymentId) {
    return QStringLiteral(
               "Связь с сервером прервалась в момент записи, но платеж записан (№%1): повторно его "
               "не вводите.")
        .arg(paymentId);
}

QString PaymentDesk::notRecordedAfterDoubtText(qint64 account, money::Money amount) {
    return QStringLiteral("Связь с сервером прервалась в момент записи: платеж л. счета %1 на %2 руб. НЕ "
                          "записан, запишите его снова.")
        .arg(account)
        .arg(amount.toString());
}

// A new random key for each filled form; the form keeps it until it changes, so the same form sent
// again finds the payment of its first attempt.
QString PaymentDesk::newFormKey() {
    return QStringLiteral("form:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Example: account 100245 and 917 roubles, paid on any day of May 2016, give
// notice:100245:917:2016-05, so payments of one notice in one month share a key whatever the day.
QString PaymentDesk::noticeKey(qint64 account, qint64 roubles, const QDate& date) {
    return QStringLiteral("notice:%1:%2:%3")
        .arg(account)
        .arg(roubles)
        .arg(date.toString(QStringLiteral("yyyy-MM")));
}

// Adds the offset before asking for the field and subtracts it after, so the result is the roubles
// the barcode would carry for this exact amount; an empty field gives 0.
qint64 PaymentDesk::barcodeRoubles(money::Money amount) {
    const QString field = notices::barcodeAmountField(amount + kBarcodeOffset);
    return field.isEmpty() ? 0 : field.toLongLong() - kFieldOffset;
}

// No row means the account is unknown (nullopt); a null amount due counts as zero, and so does one
// that cannot be read as a decimal.
std::optional<money::Money> PaymentDesk::amountDue(qint64 account) {
    const db::Result r = m_session.read(QStringLiteral("select c.amount_due") +
                                            billing::ChargeStatements::from(m_mode, m_monthsPerNotice) +
                                            QStringLiteral(" where d_abonenta.id_abonenta = :id_abonenta"),
                                        {{QStringLiteral("id_abonenta"), account}});
    if (r.rowCount() == 0)
        return std::nullopt;
    if (r.value(0, 0).isNull())
        return money::Money();
    return money::Money::fromDecimal(r.text(0, 0).toLatin1()).value_or(money::Money());
}

DeskAnswer PaymentDesk::scan(const QString& text, const QDate& date, const QString& place,
                             Confirmed confirmed) {
    DeskAnswer a;
    a.date = date;
    // Date and place are set before reading, so a refusal still carries them; an empty place falls
    // back to the desk's default.
    a.place = place.isEmpty() ? PaymentDesk::place() : place;
    const QString t = text.trimmed();
    // A text that notices recognises as a payment QR code goes to readQr; anything else is read as
    // a barcode.
    a = notices::isPaymentQrText(t) ? readQr(t, a) : readBarcode(t, a);
    // An unreadable scan is refused before its date is checked.
    if (a.kind == DeskAnswer::Kind::Refuse)
        return a;
    // The date is checked after decoding, so a refusal for the date still shows the account and
    // amount.
    try {
        PaymentRecorder::checkEnteredDate(date);
    } catch (const PaymentError& e) {
        return refused(a, e.message());
    }
    // The key takes the whole roubles even for a QR code, so both codes of one notice give one
    // key.
    a.notice = noticeKey(a.account, a.roubles, date);
    return questions(a, confirmed);
}

DeskAnswer PaymentDesk::readBarcode(const QString& text, DeskAnswer a) {
    // The length of the taxpayer number decides where the account starts, so without a valid payee
    // number no barcode can be read.
    const db::Result payee = m_session.read(kPayee);
    const QString inn = payee.rowCount() ? payee.text(0, 0).trimmed() : QString();
    if (!notices::isPayeeInn(inn))
        return refused(a, noTaxpayerNumberText());
    const int width = int(inn.size());
    // A cut or glued scan has another length than a barcode of the register's accounts: refused
    // whole, so that nothing of it is kept for the next scan.
    const db::Result widths = m_session.read(kAccountWidths);
    const int narrowest = widths.value(0, 0).isNull() ? 1 : widths.value(0, 0).toInt();
    const int widest = widths.value(0, 1).isNull() ? kMaxAccountDigits : widths.value(0, 1).toInt();
    // Example: a 10-digit taxpayer number and a 26-character scan leave 26 - 10 - 10 = 6 account
    // digits, which must lie within the register's narrowest and widest.
    const int accountDigits = int(text.size()) - width - kAmountField;
    if (!allDigits(text) || accountDigits < narrowest || accountDigits > widest)
        return refused(a, readErrorText());
    const QString field = text.right(kAmountField);
    // Checked before decoding: a field of 2147483648 gives 1147483648, one more than kMaxAmount,
    // and is refused with the field shown.
    if (field.toLongLong() - kFieldOffset > kMaxAmount)
        return refused(a, amountTooLargeText(field));
    // readPaymentBarcode can still refuse a text that passed the digit and length checks.
    const auto barcode = notices::readPaymentBarcode(text, width);
    if (!barcode)
        return refused(a, readErrorText());
    a.decoded = true;
    a.account = barcode->account;
    a.roubles = barcode->amount;
    // Until the register's due replaces it, the amount is the whole roubles in kopecks.
    a.amount = money::Money::fromKopecks(barcode->amount * 100);
    // A notice of a subscriber who paid ahead asks for nothing: no payment to record.
    if (barcode->amount <= 0)
        return refused(a, nothingToPayText(barcode->amount));
    // An account with no row in the amount-due statement is refused as unknown.
    const auto due = amountDue(a.account);
    if (!due)
        return refused(a, unknownAccountText());
    // The notice asked for its amount due to the kopeck; the barcode could carry only its roubles.
    if (due->kopecks() > 0 && notices::barcodeAmountField(*due + kBarcodeOffset) == field) {
        a.due = *due;
        a.amount = *due;
    }
    a.kind = DeskAnswer::Kind::Record;
    return a;
}

DeskAnswer PaymentDesk::readQr(const QString& text, DeskAnswer a) {
    // Set first, so even a refusal tells the caller that the text was taken for a QR code.
    a.qr = true;
    const auto qr = notices::readPaymentQr(text);
    if (!qr)
        return refused(a, qrReadErrorText());
    a.decoded = true;
    a.account = qr->account;
    // The same payee row as for barcodes; its second column is the company's account, compared
    // with the code's when the code has one.
    const db::Result payee = m_session.read(kPayee);
    const QString inn = payee.rowCount() ? payee.text(0, 0).trimmed() : QString();
    const QString personalAcc = payee.rowCount() ? payee.text(0, 1).trimmed() : QString();
    // The company's own codes only: a QR code of another payee (a utility's notice handed over
    // by mistake) would take a payment that is not the company's.
    if (qr->payeeInn != inn || (!qr->personalAcc.isEmpty() && qr->personalAcc != personalAcc))
        return refused(a, foreignPayeeText(qr->payeeInn, qr->personalAcc));
    // A code without a sum is refused with a pointer to typed entry; no sum is guessed.
    if (!qr->amount)
        return refused(a, noAmountText(qr->account));
    // The notices write every field; a text that lacks one was cut (its sum perhaps too).
    if (!qr->complete)
        return refused(a, qrCutText());
    a.amount = *qr->amount;
    // The roubles come from the exact sum as the barcode of the same notice would carry them, so
    // both scans share one notice key.
    a.roubles = barcodeRoubles(a.amount);
    // A zero or negative sum is refused with the zero-amount text.
    if (a.amount.kopecks() <= 0)
        return refused(a, nothingToPayText(0));
    const auto due = amountDue(a.account);
    if (!due)
        return refused(a, unknownAccountText());
    // Unlike a barcode, a QR answer always carries the register's due, which questions() compares
    // with the scanned sum.
    a.due = *due;
    a.kind = DeskAnswer::Kind::Record;
    return a;
}

DeskAnswer PaymentDesk::form(qint64 account, money::Money amount, const QDate& date, const QString& place,
                             const QString& key, Confirmed confirmed) {
    DeskAnswer a;
    a.decoded = true;
    a.account = account;
    a.amount = amount;
    // A form has no notice, so its roubles play no part in its key; the key is the one the form
    // passed in.
    a.roubles = barcodeRoubles(amount);
    a.date = date;
    a.place = place;
    a.key = key;
    // The amount is checked first, then the date, then whether the account exists.
    if (amount.kopecks() <= 0)
        return refused(a, PaymentRecorder::invalidAmountText());
    try {
        PaymentRecorder::checkEnteredDate(date);
    } catch (const PaymentError& e) {
        return refused(a, e.message());
    }
    // A ceiling over zero months is asked for only to learn whether the subscriber has a row;
    // nullopt means the account is unknown.
    if (!PaymentRecorder(m_session).ceilingFor(account, 0))
        return refused(a, unknownAccountText());
    a.kind = DeskAnswer::Kind::Record;
    return questions(a, confirmed);
}

DeskAnswer PaymentDesk::questions(DeskAnswer a, Confirmed confirmed) {
    PaymentRecorder recorder(m_session);
    // The notice's own key, or the form's; a payment confirmed as a new one gets a key of its own.
    const QString intent = a.notice.isEmpty() ? a.key : a.notice;
    // A scan looks for any payment of its notice, a form for a payment under its own key.
    const auto before = a.notice.isEmpty() ? recorder.recordedUnder(intent) : recorder.paidNotice(a.notice);
    if (before) {
        if (!(confirmed & DeskAnswer::Repeat))
            return asked(a, DeskAnswer::Repeat,
                         repeatQuestion(a, PaymentRecorder::keyedPaymentText(*before)));
        // A confirmed repeat gets the intent with a random suffix, so it is recorded beside the
        // first payment without clashing with that payment's key.
        a.key = intent + QStringLiteral("/") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    } else {
        a.key = intent;
    }
    // Asked only for a QR code whose sum differs from the register's due; a barcode never sets qr.
    if (a.qr && a.due && *a.due != a.amount && !(confirmed & DeskAnswer::QrSum))
        return asked(a, DeskAnswer::QrSum, qrSumQuestion(a.amount, *a.due));
    // Skipped when the workstation's months are 0 or the question is confirmed; an account without
    // a ceiling row is not asked.
    if (m_ceilingMonths > 0 && !(confirmed & DeskAnswer::Large)) {
        const auto ceiling = recorder.ceilingFor(a.account, m_ceilingMonths);
        if (ceiling && a.amount > *ceiling)
            return asked(
                a, DeskAnswer::Large,
                PaymentRecorder::aboveCeilingQuestion(a.account, a.amount, *ceiling, m_ceilingMonths));
    }
    // Clearing question and text turns an answer that has passed earlier questions into a plain
    // Record.
    a.kind = DeskAnswer::Kind::Record;
    a.question = DeskAnswer::NoQuestion;
    a.text.clear();
    return a;
}

DeskResult PaymentDesk::record(const DeskAnswer& a) {
    DeskResult r;
    PaymentRecorder recorder(m_session);
    try {
        // recordPayment writes the payment, its paid sum and its key in one transaction and throws
        // on any refusal.
        r.paymentId = recorder.recordPayment(a.account, a.date, a.amount, a.place, a.key, a.notice);
        r.kind = DeskResult::Kind::Recorded;
        // The commit went through without the standby's confirmation: still recorded, with a text
        // for the operator.
        if (m_session.commitUnconfirmed()) {
            r.unconfirmed = true;
            r.text = PaymentRecorder::unconfirmedText(r.paymentId);
        }
        return r;
    } catch (const PaymentError& e) {
        if (e.kind() == PaymentError::Kind::AlreadyRecorded) {
            // Recorded a moment before, on another workstation or by an earlier attempt whose
            // answer was lost: asked as a repeat with what the register holds now.
            DeskAnswer again = a;
            // For a scan the key is cleared, since questions() derives it from the notice again; a
            // form keeps its key so that it can be looked up.
            again.key = a.notice.isEmpty() ? a.key : QString();
            // Nothing counts as confirmed, so the Repeat question is asked again against what the
            // register holds now.
            again = questions(again, 0);
            if (again.kind == DeskAnswer::Kind::Ask) {
                r.kind = DeskResult::Kind::Ask;
                r.question = again;
                return r;
            }
        }
        // Any other refusal, or an AlreadyRecorded that no longer asks, ends as Refused; an
        // unknown account gets the desk's text, not the recorder's.
        r.kind = DeskResult::Kind::Refused;
        r.text = e.kind() == PaymentError::Kind::UnknownAccount ? unknownAccountText() : e.message();
        return r;
    } catch (const db::Error& e) {
        // A lock wait that timed out wrote nothing; it is refused with the account named.
        if (e.isLockTimeout()) {
            r.kind = DeskResult::Kind::Refused;
            r.text = PaymentRecorder::busyText() + QStringLiteral(" (л. счет %1)").arg(a.account);
            return r;
        }
        if (!e.isCommitInDoubt()) {
            // Errors that are neither a lost connection nor a doubtful commit go to the caller as
            // db::Error.
            if (db::failureKind(e) != db::FailureKind::ConnectionLost)
                throw;
            // The connection went before the COMMIT was sent: the transaction is gone with it.
            r.kind = DeskResult::Kind::Refused;
            r.text = PaymentRecorder::notWrittenText() + QStringLiteral(":\n") + e.message();
            return r;
        }
    }
    // The answer to COMMIT was lost: the key tells, once the connection is back.
    try {
        // Found under the key means the first attempt committed; its id is reported so that the
        // payment is not entered again.
        if (const auto after = recorder.recordedUnder(a.key)) {
            r.kind = DeskResult::Kind::Recorded;
            r.paymentId = after->paymentId;
            r.text = recordedAfterDoubtText(after->paymentId);
        } else {
            r.kind = DeskResult::Kind::NotRecorded;
            r.text = notRecordedAfterDoubtText(a.account, a.amount);
        }
    } catch (const db::Error& again) {
        // The register still cannot be asked, so the outcome is unknown and the operator is told
        // the payment may be recorded.
        r.kind = DeskResult::Kind::InDoubt;
        r.text =
            PaymentRecorder::inDoubtText(a.account, a.amount) + QStringLiteral("\n") + db::failureText(again);
    }
    return r;
}

} // namespace payments
