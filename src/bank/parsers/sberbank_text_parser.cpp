// Sberbank text layout (formats 2 and 3): "name;address;account;amount;;from;to;code:;number;date".
#include "bank/parsers/parsers.h"
#include "bank/parsers/text_reading.h"

namespace bank {

namespace {

constexpr int kHeaderLines = 12;
constexpr int kSberbankTextFields = 10;

} // namespace

ParseResult parseSberbankText(const PaymentFile& file) {
    const QStringList lines = paymentTextLines(file.bytes);
    // Up to twelve leading "#" lines are the register's header; its values are not needed.
    int first = 0;
    int headerLines = 0;
    // Blank lines are skipped without being counted. Counting stops at twelve, so a thirteenth "#"
    // line reaches the reader.
    while (first < lines.size() && headerLines < kHeaderLines) {
        if (lines[first].trimmed().isEmpty()) {
            ++first;
        } else if (lines[first].startsWith(QLatin1Char('#'))) {
            ++first;
            ++headerLines;
        } else {
            break;
        }
    }
    return readPaymentLines(lines, first, [headerLines](const QString& line, PaymentRow& row) {
        // A thirteenth header line makes the file fit but fail with BadLine. A "#" line among
        // payments after a shorter header is Foreign.
        if (line.startsWith(QLatin1Char('#')))
            return headerLines == kHeaderLines
                       ? LineVerdict::bad(QStringLiteral("строк заголовка «#» больше двенадцати"))
                       : LineVerdict::foreign(QStringLiteral("строка «#» среди платежей"));
        const QStringList f = splitFields(line, QLatin1Char(';'));
        // Only fields 2, 3 and 9 are read: account, amount and date.
        if (f.size() < kSberbankTextFields)
            return LineVerdict::foreign(fewFieldsReason(kSberbankTextFields));
        const auto account = readAccount(f[2]);
        if (!account)
            return LineVerdict::bad(accountReason(f[2]));
        // The point is required: "150" is refused, "150.00" is read.
        const auto amount = readAmount(f[3], Point::Required);
        if (!amount)
            return LineVerdict::bad(amountReason(f[3]));
        const auto date = readDayMonthYear(f[9]);
        if (!date)
            return LineVerdict::bad(dateReason(f[9]));
        row = {*account, *amount, *date, placeBank(), 0};
        return LineVerdict::payment();
    });
}

} // namespace bank
