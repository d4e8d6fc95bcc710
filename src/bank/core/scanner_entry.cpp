// Payments read from the notices' barcodes.
#include "bank/core/scanner_entry.h"

#include "payments/core/payment_recorder.h"
#include "platform/db/session.h"
#include "printing/codes/notice_codes.h"

namespace bank {

namespace {

const QString kTaxpayerNumber = QStringLiteral("select inn from korvel.dann order by id limit 1");

} // namespace

QString ScannerEntry::readErrorText() {
    return QStringLiteral("Ошибка считывания данных сканера штрих-кода \n         повторите сканирование");
}

QString ScannerEntry::unknownAccountText() {
    return QStringLiteral("Данный л. счет не зарегистрирован или \n такая запись в базе уже имеется");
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
    const auto barcode = printing::readPaymentBarcode(text, width);
    o.kind = ScanOutcome::Kind::ReadError;
    if (!barcode)
        return o;
    o.decoded = true;
    o.account = barcode->account;
    o.amount = barcode->amount;
    // A notice of a subscriber who paid ahead asks for nothing: no payment to record.
    if (barcode->amount <= 0)
        return o;
    try {
        payments::PaymentRecorder(m_session).recordPayment(
            barcode->account, date, money::Money::fromKopecks(barcode->amount * 100), place());
    } catch (const payments::PaymentError& e) {
        if (e.kind() != payments::PaymentError::Kind::UnknownAccount)
            throw;
        o.kind = ScanOutcome::Kind::UnknownAccount;
        return o;
    }
    o.kind = ScanOutcome::Kind::Recorded;
    return o;
}

} // namespace bank
