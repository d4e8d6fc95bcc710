// Semicolon list (".erp"): an optional "*" first line, then "DD/MM/YYYY;…;account;…;…;amount".
#include "bank/parsers/parsers.h"
#include "bank/parsers/text_reading.h"

namespace bank {

namespace {

constexpr int kErpFields = 6;

} // namespace

ParseResult parseErp(const PaymentFile& file) {
    const QStringList lines = paymentTextLines(file.bytes);
    int first = 0;
    while (first < lines.size() && lines[first].trimmed().isEmpty())
        ++first;
    // Only the first non-blank line is tested for "*"; that line is skipped whatever follows the
    // star.
    if (first < lines.size() && lines[first].startsWith(QLatin1Char('*')))
        ++first;
    return readPaymentLines(lines, first, [](const QString& line, PaymentRow& row) {
        const QStringList f = splitFields(line, QLatin1Char(';'));
        // A short line is Foreign, not Bad, so a file in another layout ends as WrongLayout and
        // the next layout can be tried.
        if (f.size() < kErpFields)
            return LineVerdict::foreign(fewFieldsReason(kErpFields));
        const auto date = readDayMonthYear(f[0]);
        if (!date)
            return LineVerdict::bad(dateReason(f[0]));
        const auto account = readAccount(f[2]);
        if (!account)
            return LineVerdict::bad(accountReason(f[2]));
        // Fields 1, 3 and 4 are not read. The point is optional, so "150" is 150.00.
        const auto amount = readAmount(f[5], Point::Optional);
        if (!amount)
            return LineVerdict::bad(amountReason(f[5]));
        row = {*account, *amount, *date, placeBank(), 0};
        return LineVerdict::payment();
    });
}

} // namespace bank
