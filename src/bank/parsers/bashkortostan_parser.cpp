// Sberbank of Bashkortostan (format 8): "#" header lines, then ";address;account;amount;"; the date of the
// file.
#include "bank/parsers/parsers.h"
#include "bank/parsers/text_reading.h"

namespace bank {

namespace {

constexpr int kBashkortostanFields = 5;

} // namespace

ParseResult parseBashkortostan(const PaymentFile& file) {
    // The file's modification time is every payment's date; without a valid one the whole file is
    // refused before its lines are read.
    if (!file.modified.isValid()) {
        ParseError e;
        e.kind = ParseError::Kind::BadFileName;
        e.reason = QStringLiteral("Неизвестна дата файла «%1»").arg(file.fileName);
        return ParseResult::failure(e);
    }
    const QDate date = file.modified.date();
    const QStringList lines = paymentTextLines(file.bytes);
    // The header ("#total;", "#count;", "#;") comes first; its values are not needed.
    int first = 0;
    // Only leading blank or "#" lines are skipped; a "#" line after the first payment reaches the
    // line check and is foreign, as it lacks the leading ";".
    while (first < lines.size() &&
           (lines[first].trimmed().isEmpty() || lines[first].startsWith(QLatin1Char('#'))))
        ++first;
    return readPaymentLines(lines, first, [&date](const QString& line, PaymentRow& row) {
        // ";address;account;amount;" splits into five fields, the first and last empty, so the
        // account is f[2] and the amount f[3].
        const QStringList f = splitFields(line, QLatin1Char(';'));
        if (!line.startsWith(QLatin1Char(';')) || f.size() < kBashkortostanFields)
            return LineVerdict::foreign(QStringLiteral("строка не вида ;адрес;счет;сумма;"));
        const auto account = readAccount(f[2]);
        if (!account)
            return LineVerdict::bad(accountReason(f[2]));
        const auto amount = readAmount(f[3], Point::Required);
        if (!amount)
            return LineVerdict::bad(amountReason(f[3]));
        // All rows of the file share the one file date and the bank place.
        row = {*account, *amount, date, placeBank(), 0};
        return LineVerdict::payment();
    });
}

} // namespace bank
