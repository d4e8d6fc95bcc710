// ERIP and Belarus post layout (formats 5 and 6): a header line, then "^"-separated payments.
#include "bank/parsers/parsers.h"
#include "bank/parsers/text_reading.h"

namespace bank {

namespace {

constexpr int kEripFields = 10;

ParseResult parseCaretLayout(const PaymentFile& file, const QString& place) {
    const QStringList lines = paymentTextLines(file.bytes);
    // The first line that is not blank is the file's header.
    int first = 0;
    while (first < lines.size() && lines[first].trimmed().isEmpty())
        ++first;
    return readPaymentLines(lines, first + 1, [&place](const QString& line, PaymentRow& row) {
        const QStringList f = splitFields(line, QLatin1Char('^'));
        if (f.size() < kEripFields)
            return LineVerdict::foreign(fewFieldsReason(kEripFields));
        const auto account = readAccount(f[2]);
        if (!account)
            return LineVerdict::bad(accountReason(f[2]));
        const auto amount = readAmount(f[6], Point::Required);
        if (!amount)
            return LineVerdict::bad(amountReason(f[6]));
        // Date and time YYYYMMDDhhmmss; the day is what is recorded.
        const QString& stamp = f[9];
        const auto date = stamp.size() == 14 ? readCompactDate(QStringView(stamp).left(8)) : std::nullopt;
        if (!date)
            return LineVerdict::bad(dateReason(stamp));
        row = {*account, *amount, *date, place, 0};
        return LineVerdict::payment();
    });
}

} // namespace

ParseResult parseErip(const PaymentFile& file) {
    return parseCaretLayout(file, placeBank());
}

ParseResult parseBelarusPost(const PaymentFile& file) {
    return parseCaretLayout(file, placePost());
}

} // namespace bank
