// Reading payment text files: decoding, lines, fields and the values the layouts carry.
#pragma once

#include "bank/parsers/payment_file.h"

#include <QStringList>
#include <functional>

namespace bank {

// Windows-1251, unless the bytes begin with a UTF-8 or UTF-16 byte-order mark.
QString decodePaymentText(const QByteArray& bytes);
// The decoded text cut into lines at "\n", a "\r" before it dropped.
QStringList paymentTextLines(const QByteArray& bytes);

// A line longer than this is no payment line of any layout.
constexpr int kMaxLineLength = 1000;

// Every field between separators, empty ones included: "a;;b;" gives "a", "", "b", "".
QStringList splitFields(const QString& line, QChar separator);

// Account number: decimal digits only, at most 18 of them (blanks around are allowed).
std::optional<qint64> readAccount(QStringView text);

enum class Point { Optional, Required };
// Amount in roubles: digits, then "." and one or two decimals (required or optional). No sign,
// no exponent, no decimal comma, at most twelve digits of roubles. Blanks around are allowed.
std::optional<money::Money> readAmount(QStringView text, Point point);

// "DD/MM/YYYY", "DD.MM.YYYY" (any non-digit between the parts) and "YYYYMMDD".
std::optional<QDate> readDayMonthYear(QStringView text);
std::optional<QDate> readCompactDate(QStringView text);

// Reasons for a line that cannot be read; the value is quoted as the file has it.
QString fewFieldsReason(int needed);
QString accountReason(QStringView text);
QString amountReason(QStringView text);
QString dateReason(QStringView text);
// A payment of nothing is no payment: the payments core refuses it too.
QString zeroAmountReason();

// What a layout makes of one line.
struct LineVerdict {
    enum class Kind {
        Payment, // the row is filled
        Foreign, // the line does not have the layout's shape
        Bad,     // it has the shape but a value cannot be read
    };
    Kind kind = Kind::Payment;
    QString reason;

    static LineVerdict payment() { return {}; }
    static LineVerdict foreign(QString reason) { return {Kind::Foreign, std::move(reason)}; }
    static LineVerdict bad(QString reason) { return {Kind::Bad, std::move(reason)}; }
};

using LineReader = std::function<LineVerdict(const QString& line, PaymentRow& row)>;

// Reads lines[first...] through the layout's reader, skipping lines of blanks only; a payment of
// zero is a bad line. The first
// line that fails is the error: a bad line when any line had the layout's shape, otherwise
// the layout does not fit. A file without payments is an error too.
ParseResult readPaymentLines(const QStringList& lines, int first, const LineReader& reader);

} // namespace bank
