// Payments read from the notices' barcodes.
#include "bank/core/scanner_entry.h"

#include "notices/codes/notice_codes.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/session.h"

namespace bank {

namespace {

// The requisites' first row by id is the company's; the length of its inn fixes how many leading
// characters of a barcode scan are the taxpayer part.
const QString kTaxpayerNumber = QStringLiteral("select inn from korvel.dann order by id limit 1");
// The same first row gives the payee a QR code must name: its inn and its account, compared after
// trimming.
const QString kPayee = QStringLiteral("select inn, r_shet from korvel.dann order by id limit 1");
// The narrowest and the widest account number of the register, in digits.
const QString kAccountWidths = QStringLiteral(
    "select length(min(id_abonenta)::text), length(max(id_abonenta)::text) from korvel.abonenti");

// The amount field is always the last ten characters of a barcode scan.
constexpr int kAmountField = 10;
// Widest account width accepted when the register is empty and has no max to measure.
constexpr int kMaxAccountDigits = 18;

// Only ASCII 0–9 pass, so other Unicode digits are refused; an empty text passes, as the loop has
// nothing to refuse.
bool allDigits(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

} // namespace

QString ScannerEntry::readErrorText() {
    return QStringLiteral("Ошибка считывания данных сканера штрих-кода \n         повторите сканирование");
}

QString ScannerEntry::unknownAccountText() {
    return QStringLiteral("Данный л. счет не зарегистрирован или \n такая запись в базе уже имеется");
}

// Zero gets its own text; a negative amount is shown with its sign, e.g. -150 reads "к оплате -150
// руб.".
QString ScannerEntry::nothingToPayText(qint64 amount) {
    if (amount == 0)
        return QStringLiteral("По извещению к оплате 0 руб.: платеж не записан");
    return QStringLiteral("По извещению к оплате %1 руб. (абонент заплатил вперед): платеж не записан")
        .arg(amount);
}

QString ScannerEntry::amountTooLargeText(const QString& field) {
    return QStringLiteral("Сумма в штрих-коде (%1) больше %2 руб.: платеж не записан")
        .arg(field)
        .arg(kMaxAmount);
}

QString ScannerEntry::foreignPayeeText(const QString& inn, const QString& personalAcc) {
    return QStringLiteral(
               "QR-код выписан не нашей организации (ИНН получателя %1, счет %2): платеж не записан")
        .arg(inn.isEmpty() ? QStringLiteral("не указан") : inn,
             personalAcc.isEmpty() ? QStringLiteral("не указан") : personalAcc);
}

QString ScannerEntry::noAmountText(qint64 account) {
    return QStringLiteral("В QR-коде л. счета %1 нет суммы: введите платеж вручную (F7)").arg(account);
}

QString ScannerEntry::qrReadErrorText() {
    return QStringLiteral("QR-код не прочитан (нет лицевого счета или сумма не в копейках)\n"
                          "         повторите сканирование");
}

// 0 when korvel.dann has no row, which read() treats like any width other than 10 or 12.
int ScannerEntry::taxpayerNumberWidth() {
    const db::Result r = m_session.exec(kTaxpayerNumber);
    return r.rowCount() > 0 ? int(r.text(0, 0).size()) : 0;
}

// Only a Ready outcome reaches record(); every other kind comes back as read() left it, with
// nothing written.
ScanOutcome ScannerEntry::scan(const QString& text, const QDate& date) {
    ScanOutcome o = read(text);
    if (o.kind == ScanOutcome::Kind::Ready)
        record(o, date);
    return o;
}

// The charge statement for this entry's mode and months, narrowed to one subscriber; nullopt when
// the subscriber has no row or a null amount due. The value is parsed from its decimal text.
std::optional<money::Money> ScannerEntry::amountDue(qint64 account) {
    const db::Result r = m_session.read(QStringLiteral("select c.amount_due") +
                                            billing::ChargeStatements::from(m_mode, m_months) +
                                            QStringLiteral(" where d_abonenta.id_abonenta = :id_abonenta"),
                                        {{QStringLiteral("id_abonenta"), account}});
    if (r.rowCount() == 0 || r.value(0, 0).isNull())
        return std::nullopt;
    return money::Money::fromDecimal(r.text(0, 0).toLatin1());
}

ScanOutcome ScannerEntry::readQr(const QString& text) {
    ScanOutcome o;
    o.qr = true;
    const auto qr = notices::readPaymentQr(text);
    if (!qr) {
        o.kind = ScanOutcome::Kind::ReadError;
        o.message = qrReadErrorText();
        return o;
    }
    o.decoded = true;
    o.account = qr->account;
    const db::Result payee = m_session.read(kPayee);
    // With no requisites row both are empty, so any QR code that names a payee inn is refused as
    // foreign.
    const QString inn = payee.rowCount() ? payee.text(0, 0).trimmed() : QString();
    const QString personalAcc = payee.rowCount() ? payee.text(0, 1).trimmed() : QString();
    // The company's own codes only: a QR code of another payee (a utility's notice handed over
    // by mistake) would take a payment that is not the company's.
    if (qr->payeeInn != inn || (!qr->personalAcc.isEmpty() && qr->personalAcc != personalAcc)) {
        // The inn is always compared exactly; the account only when the QR code carries one.
        o.kind = ScanOutcome::Kind::ForeignPayee;
        o.message = foreignPayeeText(qr->payeeInn, qr->personalAcc);
        return o;
    }
    if (!qr->amount) {
        o.kind = ScanOutcome::Kind::NoAmount;
        o.message = noAmountText(qr->account);
        return o;
    }
    o.payment = *qr->amount;
    // Whole roubles, truncated toward zero: 150050 kopecks gives 1500.
    o.amount = qr->amount->kopecks() / 100;
    // Zero and negative sums alike are refused with the zero-amount text.
    if (qr->amount->kopecks() <= 0) {
        o.kind = ScanOutcome::Kind::NothingToPay;
        o.message = nothingToPayText(0);
        return o;
    }
    o.kind = ScanOutcome::Kind::Ready;
    return o;
}

ScanOutcome ScannerEntry::read(const QString& text) {
    if (notices::isPaymentQrText(text))
        return readQr(text);
    ScanOutcome o;
    // Any width but 10 or 12 leaves the default NotRead outcome, with no message.
    const int width = taxpayerNumberWidth();
    if (width != 10 && width != 12)
        return o;
    // An empty register has no width of its own: any account width reads, and the lookup fails.
    const db::Result widths = m_session.exec(kAccountWidths);
    const int narrowest = widths.value(0, 0).isNull() ? 1 : widths.value(0, 0).toInt();
    const int widest = widths.value(0, 1).isNull() ? kMaxAccountDigits : widths.value(0, 1).toInt();
    // Example: width 10 and a 27-character scan leave 27 − 10 − 10 = 7 account digits; a
    // 15-character one leaves −5, below any narrowest width, so it is Partial.
    const int accountDigits = int(text.size()) - width - kAmountField;
    if (accountDigits < narrowest) {
        o.kind = ScanOutcome::Kind::Partial;
        return o;
    }
    // Set before the remaining checks so that each early return below carries ReadError and its
    // text.
    o.kind = ScanOutcome::Kind::ReadError;
    o.message = readErrorText();
    if (accountDigits > widest || !allDigits(text))
        return o;
    const QString field = text.right(kAmountField);
    // Equivalent to refusing a field above 2147483647: "2500000000" less 1000000000 is 1500000000,
    // beyond kMaxAmount of 1147483647. This runs before readPaymentBarcode sees the text.
    if (field.toLongLong() - 1000000000LL > kMaxAmount) {
        o.kind = ScanOutcome::Kind::AmountTooLarge;
        o.message = amountTooLargeText(field);
        return o;
    }
    const auto barcode = notices::readPaymentBarcode(text, width);
    if (!barcode)
        return o;
    o.decoded = true;
    o.account = barcode->account;
    o.amount = barcode->amount;
    // A notice of a subscriber who paid ahead asks for nothing: no payment to record.
    if (barcode->amount <= 0) {
        o.kind = ScanOutcome::Kind::NothingToPay;
        o.message = nothingToPayText(barcode->amount);
        return o;
    }
    // By default the barcode's roubles are recorded as kopecks: 1500 becomes 150000.
    o.payment = money::Money::fromKopecks(barcode->amount * 100);
    // The notice asked for its amount due to the kopeck; the barcode could carry only its roubles.
    if (const auto due = amountDue(barcode->account);
        due && due->kopecks() > 0 &&
        notices::barcodeAmountField(*due + money::Money::fromKopecks(100000000000LL)) ==
            text.right(kAmountField)) {
        // Taken only when the register's positive due, offset and passed through
        // barcodeAmountField, yields exactly the scanned ten characters; otherwise the payment
        // keeps whole roubles and due stays empty.
        o.due = *due;
        o.payment = *due;
    }
    o.kind = ScanOutcome::Kind::Ready;
    o.message.clear();
    return o;
}

void ScannerEntry::record(ScanOutcome& o, const QDate& date) {
    try {
        // The date is checked before anything is written, so a refused date records nothing.
        payments::PaymentRecorder::checkEnteredDate(date);
        payments::PaymentRecorder(m_session).recordPayment(o.account, date, o.payment, place());
    } catch (const payments::PaymentError& e) {
        switch (e.kind()) {
        case payments::PaymentError::Kind::UnknownAccount:
            o.kind = ScanOutcome::Kind::UnknownAccount;
            o.message = unknownAccountText();
            return;
        case payments::PaymentError::Kind::InvalidDate:
            o.kind = ScanOutcome::Kind::DateRefused;
            o.message = e.message();
            return;
        // Any other payment refusal is rethrown with the outcome still Ready.
        default:
            throw;
        }
    }
    // A recorded outcome carries no message, so any text read() left is dropped.
    o.kind = ScanOutcome::Kind::Recorded;
    o.message.clear();
}

} // namespace bank
