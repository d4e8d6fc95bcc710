// Payments read from the notices' barcodes: reading a complete scan and recording it.
#pragma once

#include "billing/charge_statements.h"
#include "platform/money/money.h"

#include <QDate>
#include <QString>
#include <optional>

namespace db {
class Session;
}

namespace bank {

struct ScanOutcome {
    enum class Kind {
        Recorded,  // one payment recorded
        NotRead,   // the taxpayer number of the requisites is neither 10 nor 12 digits: scans are not read
        Partial,   // fewer characters than a barcode: they wait for the rest of the scan
        ReadError, // not a barcode of the layout (a letter, or more characters than one barcode)
        UnknownAccount, // no subscriber has the account
        NothingToPay,   // the notice asks for zero or less (the subscriber paid ahead)
        AmountTooLarge, // the amount field is beyond the range of the layout
        DateRefused,    // no payment date, or one more than a year from today
        ForeignPayee,   // a QR code whose payee (taxpayer number or account) is not the company
        NoAmount,       // a QR code without a sum
        Ready,          // read and ready to be recorded (read() only)
    };
    Kind kind = Kind::NotRead;
    bool decoded = false; // the account and amount below were read from the scan
    bool qr = false;      // read from the payment QR code
    qint64 account = 0;
    qint64 amount = 0;               // whole roubles of the barcode's amount field
    money::Money payment;            // what is (or would be) recorded, to the kopeck
    std::optional<money::Money> due; // the register's amount due when the barcode's roubles are it rounded
    QString message;                 // what the operator is told when nothing was recorded; empty otherwise
};

// A scan is the text the scanner typed before its terminating key. The barcode is the company's
// taxpayer number, the account and the ten-digit amount field (the printing library's
// definition). A text is complete when its account part is as wide as the register's account
// numbers (from the narrowest to the widest); a shorter one is a partial scan whose characters wait
// for the rest. Every complete scan that reads is recorded as one payment with place "Офис" through
// the payment core.
//
// The barcode carries whole roubles (the notice's amount due rounded half up): when the amount due
// of the register, for the charging settings given, rounds to the barcode's roubles, that exact
// amount is recorded, so a notice paid in full leaves no kopecks of debt; otherwise (the notice of
// another period, a payment recorded since) the barcode's roubles are. The payment QR code carries
// the account and the sum to the kopeck; its payee's taxpayer number and account must be the
// requisites'.
class ScannerEntry {
public:
    explicit ScannerEntry(db::Session& session, billing::ChargingMode mode = billing::ChargingMode::InAdvance,
                          int months = 1)
        : m_session(session), m_mode(mode), m_months(months) {}

    // Width of the taxpayer number of the requisites (the first row of korvel.dann).
    int taxpayerNumberWidth();
    // Reads the scan and records its payment on `date`. A database failure throws db::Error and
    // records nothing.
    ScanOutcome scan(const QString& text, const QDate& date);
    // The two halves of scan(): read() reads the scan and the register (kind Ready when there is a
    // payment to record), record() records a Ready outcome on `date` and turns it into Recorded,
    // UnknownAccount or DateRefused. A database failure throws db::Error and records nothing, except
    // one whose answer to COMMIT was lost (db::Error::isCommitInDoubt()).
    ScanOutcome read(const QString& text);
    void record(ScanOutcome& outcome, const QDate& date);

    // The largest amount the ten-digit field holds: a signed 32-bit value less 1000000000.
    static constexpr qint64 kMaxAmount = 2147483647LL - 1000000000LL;

    static QString readErrorText();
    static QString unknownAccountText();
    static QString nothingToPayText(qint64 amount);
    static QString amountTooLargeText(const QString& field);
    static QString foreignPayeeText(const QString& inn, const QString& personalAcc);
    static QString noAmountText(qint64 account);
    static QString qrReadErrorText();
    static QString place() { return QStringLiteral("Офис"); }

private:
    ScanOutcome readQr(const QString& text);
    std::optional<money::Money> amountDue(qint64 account);

    db::Session& m_session;
    billing::ChargingMode m_mode;
    int m_months;
};

} // namespace bank
