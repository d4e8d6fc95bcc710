// Reading payment text files: decoding, lines, fields and the values the layouts carry.
#include "bank/parsers/text_reading.h"

#include <QStringDecoder>

namespace bank {

namespace {

bool isAsciiDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Only space and tab count as blanks; other whitespace is left in place and fails the digit
// checks.
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimBlanks(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

// Empty text is not all digits, so an empty account or amount is refused.
bool allDigits(QStringView text) {
    for (QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return !text.isEmpty();
}

// Digits are not checked here. Callers pass only digit runs of at most four characters, so the
// value cannot overflow.
int digitsValue(QStringView text) {
    int v = 0;
    for (QChar c : text)
        v = v * 10 + (c.unicode() - '0');
    return v;
}

// Control characters (a NUL, a stray carriage return) shown as their pictures ("␀"), so that a
// damaged value never reads as a valid one ("100␀000", not "100000").
QString visible(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // Tab stays as it is. NUL becomes U+2400, CR becomes U+240D and DEL becomes U+2421.
        if (u < 0x20 && u != '\t')
            c = QChar(char16_t(0x2400 + u));
        else if (u == 0x7F)
            c = QChar(char16_t(0x2421));
    }
    return text;
}

QString quoted(QStringView text) {
    constexpr int kShown = 40;
    // At most 40 characters are shown, with "…" added when the text is longer, and the result is
    // wrapped in «».
    QString t = visible(text.left(kShown).toString());
    if (text.size() > kShown)
        t += QStringLiteral("…");
    return QStringLiteral("«") + t + QStringLiteral("»");
}

} // namespace

QString decodePaymentText(const QByteArray& bytes) {
    // A UTF-8 byte order mark selects UTF-8, and a UTF-16 mark selects its byte order. With no
    // mark the bytes are read as windows-1251, including UTF-8 text that has no mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    const bool le = bytes.startsWith("\xFF\xFE");
    if (le || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder(QByteArrayView(bytes).sliced(2));
    }
    QStringDecoder decoder("windows-1251");
    return decoder(bytes);
}

QStringList paymentTextLines(const QByteArray& bytes) {
    // Lines end with CR LF (Windows), LF, or a CR alone (old Mac programs still write those).
    QString text = decodePaymentText(bytes);
    // CR LF is replaced first; otherwise it would become two line breaks and shift every later
    // line number by one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A final line break leaves an empty last string, which the readers skip as blank.
    return text.split(QLatin1Char('\n'));
}

QStringList splitFields(const QString& line, QChar separator) {
    // There is no quoting, and empty fields are kept, so field positions stay fixed.
    return line.split(separator);
}

std::optional<qint64> readAccount(QStringView text) {
    text = trimBlanks(text);
    // Eighteen digits always fit in qint64, which holds nineteen. Leading zeros count toward the
    // eighteen.
    if (!allDigits(text) || text.size() > 18)
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : text)
        v = v * 10 + (c.unicode() - '0');
    return v;
}

std::optional<money::Money> readAmount(QStringView text, Point point) {
    text = trimBlanks(text);
    // Only the first dot splits the text; a second dot lands in the fraction and fails the digit
    // check.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QStringView whole = dot < 0 ? text : text.left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : text.mid(dot + 1);
    // An empty whole part fails, so ".50" is refused. Twelve digits times 100 stays well within
    // qint64.
    if (!allDigits(whole) || whole.size() > 12)
        return std::nullopt;
    // "12." is refused because its empty fraction is not all digits. With no dot the text is
    // accepted only when the point is optional.
    if (dot < 0 ? point == Point::Required : (!allDigits(fraction) || fraction.size() > 2))
        return std::nullopt;
    qint64 kopecks = 0;
    for (QChar c : whole)
        kopecks = kopecks * 10 + (c.unicode() - '0');
    kopecks *= 100;
    if (!fraction.isEmpty())
        kopecks += fraction.size() == 1 ? 10 * digitsValue(fraction) : digitsValue(fraction);
    return money::Money::fromKopecks(kopecks);
}

std::optional<QDate> readDayMonthYear(QStringView text) {
    text = trimBlanks(text);
    // day, one non-digit, month, one non-digit, four-digit year
    qsizetype i = 0;
    // Reads the longest run of digits from i and checks its length. For example, "2015" passes (4,
    // 4), while "05" fails it.
    auto digitsRun = [&](int minLen, int maxLen) -> std::optional<int> {
        const qsizetype start = i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        const qsizetype len = i - start;
        if (len < minLen || len > maxLen)
            return std::nullopt;
        return digitsValue(text.mid(start, len));
    };
    // Any one non-digit separates, so "20.05.2015", "20/5/2015" and "1-1-2015" all read. Text
    // after the year fails the end check.
    auto separator = [&]() {
        if (i >= text.size() || isAsciiDigit(text[i]))
            return false;
        ++i;
        return true;
    };
    const auto day = digitsRun(1, 2);
    if (!day || !separator())
        return std::nullopt;
    const auto month = digitsRun(1, 2);
    if (!month || !separator())
        return std::nullopt;
    const auto year = digitsRun(4, 4);
    if (!year || i != text.size())
        return std::nullopt;
    const QDate d(*year, *month, *day);
    // Digits that form no real date, such as 31.02.2015, are refused.
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QDate> readCompactDate(QStringView text) {
    text = trimBlanks(text);
    // YYYYMMDD only: "20150520" gives 2015-05-20.
    if (text.size() != 8 || !allDigits(text))
        return std::nullopt;
    const QDate d(digitsValue(text.left(4)), digitsValue(text.mid(4, 2)), digitsValue(text.mid(6, 2)));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QString fewFieldsReason(int needed) {
    return QStringLiteral("в строке меньше %1 полей").arg(needed);
}

QString accountReason(QStringView text) {
    return QStringLiteral("лицевой счет %1 — не номер из цифр").arg(quoted(text));
}

QString amountReason(QStringView text) {
    return QStringLiteral("сумма %1 записана неверно (нужны цифры, точка и не больше двух знаков копеек)")
        .arg(quoted(text));
}

QString zeroAmountReason() {
    return QStringLiteral("сумма платежа равна нулю");
}

QString dateReason(QStringView text) {
    return QStringLiteral("дата %1 неверна").arg(quoted(text));
}

ParseResult readPaymentLines(const QStringList& lines, int first, const LineReader& reader) {
    ParseResult result;
    std::optional<ParseError> firstError;
    bool fits = false;
    auto noteError = [&](int index, QString reason) {
        // Only the first error is kept; the kind is set after all lines are read.
        if (firstError)
            return;
        ParseError e;
        e.line = index + 1;
        e.lineText = lines[index];
        e.reason = std::move(reason);
        firstError = std::move(e);
    };
    for (int i = std::max(first, 0); i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (trimBlanks(line).isEmpty())
            continue;
        // An over-long line is not passed to the reader. It is an error but does not make the
        // layout fit.
        if (line.size() > kMaxLineLength) {
            noteError(i, QStringLiteral("строка длиннее %1 знаков").arg(kMaxLineLength));
            continue;
        }
        PaymentRow row;
        LineVerdict v = reader(line, row);
        // A zero amount becomes Bad, so it counts as fitting and gives BadLine.
        if (v.kind == LineVerdict::Kind::Payment && row.amount.isZero())
            v = LineVerdict::bad(zeroAmountReason());
        switch (v.kind) {
        case LineVerdict::Kind::Payment:
            fits = true;
            // Rows after the first error are not collected; the result then carries only the
            // error.
            if (!firstError) {
                row.line = i + 1;
                result.rows.append(std::move(row));
            }
            break;
        case LineVerdict::Kind::Bad:
            fits = true;
            noteError(i, v.reason);
            break;
        case LineVerdict::Kind::Foreign:
            noteError(i, v.reason);
            break;
        }
    }
    if (firstError) {
        firstError->kind = fits ? ParseError::Kind::BadLine : ParseError::Kind::WrongLayout;
        return ParseResult::failure(*firstError);
    }
    // Reached when every line read was blank, or when first is past the last line.
    if (result.rows.isEmpty()) {
        ParseError e;
        e.kind = ParseError::Kind::NoPayments;
        e.reason = QStringLiteral("в файле нет ни одного платежа");
        return ParseResult::failure(e);
    }
    return result;
}

QString ParseError::message() const {
    switch (kind) {
    case Kind::WrongLayout:
        return QStringLiteral("Формат файла не распознан");
    case Kind::BadSettings:
        // Settings problems are shown as they are, with no file-reading prefix.
        return reason;
    case Kind::NoPayments:
    case Kind::BadFileName:
        return QStringLiteral("Ошибка чтения файла.\n") + reason;
    case Kind::BadLine:
        break;
    }
    constexpr int kShown = 200;
    // The line is cut to 200 characters, control characters are shown as their pictures, and the
    // record flag chooses "Запись" or "Строка".
    QString shown = visible(lineText.left(kShown));
    if (lineText.size() > kShown)
        shown += QStringLiteral("…");
    return QStringLiteral("Ошибка чтения файла.\n%1 %2: %3\n%4")
        .arg(record ? QStringLiteral("Запись") : QStringLiteral("Строка"))
        .arg(line)
        .arg(shown, reason);
}

} // namespace bank
