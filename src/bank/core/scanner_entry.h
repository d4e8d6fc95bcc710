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
        ReadError, // not a barcode of the layout, or an amount of zero or below
        UnknownAccount // no subscriber has the account
    };
    Kind kind = Kind::NotRead;
    bool decoded = false; // the account and amount below were read from the scan
    qint64 account = 0;
    qint64 amount = 0; // whole roubles
};

// A scan is the text the scanner typed before its Enter. The barcode is the company's taxpayer
// number, the account and the ten-digit amount field (the printing library's definition); every
// scan that reads is recorded as one payment with place "Офис" through the payment core.
class ScannerEntry {
public:
    explicit ScannerEntry(db::Session& session) : m_session(session) {}

    // Width of the taxpayer number of the requisites (the first row of korvel.dann).
    int taxpayerNumberWidth();
    // Reads the scan and records its payment on `date`. A database failure throws db::Error and
    // records nothing.
    ScanOutcome scan(const QString& text, const QDate& date);

    static QString readErrorText();
    static QString unknownAccountText();
    static QString place() { return QStringLiteral("Офис"); }

private:
    db::Session& m_session;
};

} // namespace bank
