// Semicolon list (".csv"): "DD.MM.YYYY;…;account;…;amount".
#include "bank/parsers/parsers.h"
#include "bank/parsers/text_reading.h"

namespace bank {

namespace {

constexpr int kCsvFields = 5;

// Day in characters 1–2, month in 4–5, year in 7–10; what stands between them is not read.
std::optional<QDate> readPositionalDate(QStringView text) {
    text = text.trimmed();
    // Fewer than ten characters after trimming: no date.
    if (text.size() < 10)
        return std::nullopt;
    // Rebuilt as year, month, day, so "DD.MM.YYYY" becomes "YYYYMMDD" for readCompactDate; the
    // separators may be any character and anything past the tenth character is ignored.
    const QString compact = text.mid(6, 4).toString() + text.mid(3, 2).toString() + text.left(2).toString();
    return readCompactDate(compact);
}

} // namespace

ParseResult parseCsv(const PaymentFile& file) {
    return readPaymentLines(paymentTextLines(file.bytes), 0, [](const QString& line, PaymentRow& row) {
        const QStringList f = splitFields(line, QLatin1Char(';'));
        // The amount sits at index 4, so fewer than five fields makes the line foreign rather than
        // bad.
        if (f.size() < kCsvFields)
            return LineVerdict::foreign(fewFieldsReason(kCsvFields));
        const auto date = readPositionalDate(f[0]);
        if (!date)
            return LineVerdict::bad(dateReason(f[0]));
        const auto account = readAccount(f[2]);
        if (!account)
            return LineVerdict::bad(accountReason(f[2]));
        // Unlike format 8, the amount here is read with Point::Optional.
        const auto amount = readAmount(f[4], Point::Optional);
        if (!amount)
            return LineVerdict::bad(amountReason(f[4]));
        row = {*account, *amount, *date, placeBank(), 0};
        return LineVerdict::payment();
    });
}

} // namespace bank
