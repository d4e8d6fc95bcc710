// Payments read from the notices' barcodes.
#include "bank/core/scanner_entry.h"

#include "notices/codes/notice_codes.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/session.h"

namespace bank {

namespace {

const QString kTaxpayerNumber = QStringLiteral("select inn from korvel.dann order by id limit 1");
// The narrowest and the widest account number of the register, in digits.
const QString kAccountWidths = QStringLiteral(
    "select length(min(id_abonenta)::text), length(max(id_abonenta)::text) from korvel.abonenti");

constexpr int kAmountField = 10;
constexpr int kMaxAccountDigits = 18;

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

int ScannerEntry::taxpayerNumberWidth() {
    const db::Result r = m_session.exec(kTaxpayerNumber);
    return r.rowCount() > 0 ? int(r.text(0, 0).size()) : 0;
}

ScanOutcome ScannerEntry::scan(const QString& text, const QDate& date) {
    ScanOutcome o;
    const int width = taxpayerNumberWidth();
    if (width != 10 && width != 12)
        return o;
    // An empty register has no width of its own: any account width reads, and the lookup fails.
    const db::Result widths = m_session.exec(kAccountWidths);
    const int narrowest = widths.value(0, 0).isNull() ? 1 : widths.value(0, 0).toInt();
    const int widest = widths.value(0, 1).isNull() ? kMaxAccountDigits : widths.value(0, 1).toInt();
    const int accountDigits = int(text.size()) - width - kAmountField;
    if (accountDigits < narrowest) {
        o.kind = ScanOutcome::Kind::Partial;
        return o;
    }
    o.kind = ScanOutcome::Kind::ReadError;
    o.message = readErrorText();
    if (accountDigits > widest || !allDigits(text))
        return o;
    const QString field = text.right(kAmountField);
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
    try {
        payments::PaymentRecorder::checkEnteredDate(date);
        payments::PaymentRecorder(m_session).recordPayment(
            barcode->account, date, money::Money::fromKopecks(barcode->amount * 100), place());
    } catch (const payments::PaymentError& e) {
        switch (e.kind()) {
        case payments::PaymentError::Kind::UnknownAccount:
            o.kind = ScanOutcome::Kind::UnknownAccount;
            o.message = unknownAccountText();
            return o;
        case payments::PaymentError::Kind::InvalidDate:
            o.kind = ScanOutcome::Kind::DateRefused;
            o.message = e.message();
            return o;
        default:
            throw;
        }
    }
    o.kind = ScanOutcome::Kind::Recorded;
    o.message.clear();
    return o;
}

} // namespace bank
