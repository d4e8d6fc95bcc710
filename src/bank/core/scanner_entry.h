// Payments read from the notices' barcodes: reading a complete scan and recording it.
#pragma once

#include <QDate>
#include <QString>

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
    };
    Kind kind = Kind::NotRead;
    bool decoded = false; // the account and amount below were read from the scan
    qint64 account = 0;
    qint64 amount = 0; // whole roubles
    QString message;   // what the operator is told when nothing was recorded; empty otherwise
};

// A scan is the text the scanner typed before its terminating key. The barcode is the company's
// taxpayer number, the account and the ten-digit amount field (the printing library's
// definition). A text is complete when its account part is as wide as the register's account
// numbers (from the narrowest to the widest); a shorter one is a partial scan whose characters wait
// for the rest. Every complete scan that reads is recorded as one payment with place "Офис" through
// the payment core.
class ScannerEntry {
public:
    explicit ScannerEntry(db::Session& session) : m_session(session) {}

    // Width of the taxpayer number of the requisites (the first row of korvel.dann).
    int taxpayerNumberWidth();
    // Reads the scan and records its payment on `date`. A database failure throws db::Error and
    // records nothing.
    ScanOutcome scan(const QString& text, const QDate& date);

    // The largest amount the ten-digit field holds: a signed 32-bit value less 1000000000.
    static constexpr qint64 kMaxAmount = 2147483647LL - 1000000000LL;

    static QString readErrorText();
    static QString unknownAccountText();
    static QString nothingToPayText(qint64 amount);
    static QString amountTooLargeText(const QString& field);
    static QString place() { return QStringLiteral("Офис"); }

private:
    db::Session& m_session;
};

} // namespace bank
