// Money: parsing, rounding from doubles and formatting of kopeck amounts.
#include "platform/money/money.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace money {

namespace {

// Whole roubles beyond this cannot be held in kopecks with room to spare.
constexpr qint64 kMaxRoubles = std::numeric_limits<qint64>::max() / 1000;

} // namespace

Money Money::fromDouble(double roubles) {
    if (!std::isfinite(roubles))
        return Money();
    if (std::fabs(roubles) >= 1e15) // no fraction left in a double of this size
        return Money(std::llround(roubles) * 100);
    // The shortest decimal text that reads back as the same double: the value the database
    // (or a person) meant.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, roubles, std::chars_format::fixed);
    const char* p = buf;
    const char* end = res.ptr;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    qint64 whole = 0;
    for (; p < end && *p != '.'; ++p)
        whole = whole * 10 + (*p - '0');
    int fraction[3] = {0, 0, 0};
    if (p < end && *p == '.') {
        ++p;
        for (int i = 0; i < 3 && p < end; ++i, ++p)
            fraction[i] = *p - '0';
    }
    qint64 kopecks = whole * 100 + fraction[0] * 10 + fraction[1];
    if (fraction[2] >= 5)
        ++kopecks;
    return Money(negative ? -kopecks : kopecks);
}

std::optional<Money> Money::parse(const QString& text) {
    const QString t = text.trimmed();
    int i = 0;
    const int n = int(t.size());
    bool negative = false;
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    // Roubles may be written in digit groups ("1 250", "12 345 678"): one blank before each group
    // of exactly three digits, the first group one to three digits wide. Any other grouping is
    // refused, so that a typo such as "1 50" never reads as 150.
    qint64 whole = 0;
    int wholeDigits = 0;
    int groupDigits = 0; // digits of the current group
    bool grouped = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) {
            whole = whole * 10 + (c.unicode() - '0');
            if (whole > kMaxRoubles)
                return std::nullopt;
            ++wholeDigits;
            ++groupDigits;
        } else if (c.isSpace() && groupDigits > 0) {
            if (grouped ? groupDigits != 3 : groupDigits > 3)
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    if (grouped && groupDigits != 3)
        return std::nullopt;
    qint64 fraction = 0;
    int fractionDigits = 0;
    if (i < n && (t[i] == QLatin1Char(',') || t[i] == QLatin1Char('.'))) {
        for (++i; i < n; ++i) {
            const QChar c = t[i];
            if (!c.isDigit() || c.unicode() >= 128)
                break;
            if (++fractionDigits > 2)
                return std::nullopt;
            fraction = fraction * 10 + (c.unicode() - '0');
        }
    }
    if (i != n || (wholeDigits == 0 && fractionDigits == 0))
        return std::nullopt;
    if (fractionDigits == 1)
        fraction *= 10;
    const qint64 kopecks = whole * 100 + fraction;
    return Money(negative ? -kopecks : kopecks);
}

std::optional<Money> Money::fromDecimal(QByteArrayView text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++wholeDigits) {
        whole = whole * 10 + (text[i] - '0');
        if (whole > kMaxRoubles)
            return std::nullopt;
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool roundAway = false;
    if (i < n && text[i] == '.') {
        for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++fractionDigits) {
            if (fractionDigits < 2)
                fraction = fraction * 10 + (text[i] - '0');
            else if (fractionDigits == 2)
                roundAway = text[i] >= '5';
        }
    }
    if (i != n || (wholeDigits == 0 && fractionDigits == 0))
        return std::nullopt;
    if (fractionDigits == 1)
        fraction *= 10;
    const qint64 kopecks = whole * 100 + fraction + (roundAway ? 1 : 0);
    return Money(negative ? -kopecks : kopecks);
}

QString Money::format(QChar decimalPoint) const {
    // Through the unsigned magnitude, so the most negative value formats too.
    const quint64 magnitude = m_kopecks < 0 ? quint64(0) - quint64(m_kopecks) : quint64(m_kopecks);
    const quint64 cents = magnitude % 100;
    QString s = QString::number(magnitude / 100);
    s += decimalPoint;
    s += QLatin1Char(char('0' + cents / 10));
    s += QLatin1Char(char('0' + cents % 10));
    return m_kopecks < 0 ? QLatin1Char('-') + s : s;
}

QString Money::toString() const {
    return format(QLatin1Char(','));
}

QString Money::toLocaleString(const QLocale& locale) const {
    const quint64 magnitude = m_kopecks < 0 ? quint64(0) - quint64(m_kopecks) : quint64(m_kopecks);
    const quint64 cents = magnitude % 100;
    QString s = locale.toString(qulonglong(magnitude / 100));
    s += locale.decimalPoint();
    s += QLatin1Char(char('0' + cents / 10));
    s += QLatin1Char(char('0' + cents % 10));
    return m_kopecks < 0 ? locale.negativeSign() + s : s;
}

QString Money::toFileString() const {
    return format(QLatin1Char('.'));
}

} // namespace money
