// NCC payment system layout (format 4): fixed columns, account at 12–31, amount at 48–59, date at 60–67.
#include "bank/parsers/parsers.h"
#include "bank/parsers/text_reading.h"

namespace bank {

namespace {

// Columns 60–67 are indices 59–66, so 67 characters take in the whole date.
constexpr int kMinLength = 67; // through the payment date

bool onlyDigits(QStringView text) {
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

} // namespace

ParseResult parseNcc(const PaymentFile& file) {
    return readPaymentLines(paymentTextLines(file.bytes), 0, [](const QString& line, PaymentRow& row) {
        // Lines that contain a separator are Foreign, so a delimited ".txt" file is not read by
        // fixed positions as NCC.
        for (QChar separator : {QLatin1Char(';'), QLatin1Char('^'), QLatin1Char('|')})
            if (line.contains(separator))
                return LineVerdict::foreign(QStringLiteral("строка разделена на поля, а не по позициям"));
        if (line.size() < kMinLength)
            return LineVerdict::foreign(QStringLiteral("строка короче %1 знаков").arg(kMinLength));
        const QStringView text(line);
        // Index 11 with length 20 covers columns 12–31. Inner spaces are removed, so " 00 123 "
        // reads as 123.
        QString accountText = text.mid(11, 20).toString();
        accountText.remove(QLatin1Char(' '));
        const auto account = readAccount(accountText);
        if (!account)
            return LineVerdict::bad(accountReason(text.mid(11, 20)));
        // Ten digits of roubles and two of kopecks, written without a point.
        const QStringView roubles = text.mid(47, 10);
        const QStringView kopecks = text.mid(57, 2);
        // Blanks, which readAmount would trim, fail here, so both columns must be zero-padded
        // digits. For example, "0000000123" and "45" give 12345 kopecks.
        if (!onlyDigits(roubles) || !onlyDigits(kopecks))
            return LineVerdict::bad(amountReason(text.mid(47, 12)));
        // This always has a value: both parts are digits, and ten digits of roubles are within the
        // twelve readAmount allows.
        const auto amount =
            readAmount(roubles.toString() + QLatin1Char('.') + kopecks.toString(), Point::Required);
        const auto date = readCompactDate(text.mid(59, 8));
        if (!date)
            return LineVerdict::bad(dateReason(text.mid(59, 8)));
        row = {*account, *amount, *date, placeBank(), 0};
        return LineVerdict::payment();
    });
}

} // namespace bank
