// Sberbank of the Kaluga region (format 7): "|account|address|amount|", the date in the file name.
#include "bank/parsers/parsers.h"
#include "bank/parsers/text_reading.h"

#include <QRegularExpression>

namespace bank {

namespace {

constexpr int kKalugaFields = 5;

// The name ends in "_y" and the date as DDMMYYYY before ".txt": "…_001_y20052015.txt".
std::optional<QDate> dateFromName(const QString& fileName) {
    // The pattern is anchored at the end and ignores case, so "_Y20052015.TXT" matches too. For
    // "…_001_y20052015.txt" the captures are day 20, month 05 and year 2015.
    static const QRegularExpression re(QStringLiteral("_y(\\d{2})(\\d{2})(\\d{4})\\.txt$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // Digits that form no real date, such as 31022015, are refused in the same way as a name that
    // does not match.
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

ParseResult parseKaluga(const PaymentFile& file) {
    // The name is checked before any line is read, so a wrong name fails with BadFileName even
    // when the lines fit.
    const auto date = dateFromName(file.fileName);
    if (!date) {
        ParseError e;
        e.kind = ParseError::Kind::BadFileName;
        e.reason = QStringLiteral("Имя файла «%1» не оканчивается датой платежа вида _yДДММГГГГ.txt")
                       .arg(file.fileName);
        return ParseResult::failure(e);
    }
    return readPaymentLines(paymentTextLines(file.bytes), 0, [&date](const QString& line, PaymentRow& row) {
        const QStringList f = splitFields(line, QLatin1Char('|'));
        // "|123|addr|10.50|" splits into "", "123", "addr", "10.50" and "", five fields. Without
        // the closing "|" there are only four, and the line is Foreign.
        if (!line.startsWith(QLatin1Char('|')) || f.size() < kKalugaFields)
            return LineVerdict::foreign(QStringLiteral("строка не вида |счет|адрес|сумма|"));
        const auto account = readAccount(f[1]);
        if (!account)
            return LineVerdict::bad(accountReason(f[1]));
        // The point is required: "10" alone is refused.
        const auto amount = readAmount(f[3], Point::Required);
        if (!amount)
            return LineVerdict::bad(amountReason(f[3]));
        row = {*account, *amount, *date, placeBank(), 0};
        return LineVerdict::payment();
    });
}

} // namespace bank
