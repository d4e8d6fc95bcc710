// Number and date formatting of report expressions.
#include "platform/report/value_format.h"

#include <QDate>
#include <QDateTime>
#include <cfloat>
#include <cmath>

namespace report {

// Trailing blanks are chopped first; a pattern of only blanks leaves Kind::None, and any character
// other than '0', '#', ',', '.' or a blank makes it a date pattern. For "# ##0,00", the last ','
// is at index 5 of 8 characters, so there are 2 decimals with ',' as the separator, and the blank
// in "# ##0" turns grouping on.
ValueFormat ValueFormat::parse(const QString& pattern) {
    ValueFormat f;
    // Leading blanks belong to a number pattern ("# ##0,00" after the '#' marker is " ##0,00").
    QString p = pattern;
    while (!p.isEmpty() && p.back().isSpace())
        p.chop(1);
    if (p.trimmed().isEmpty())
        return f;
    bool numeric = true;
    for (QChar c : p)
        if (c != QLatin1Char('0') && c != QLatin1Char('#') && c != QLatin1Char(',') &&
            c != QLatin1Char('.') && c != QLatin1Char(' '))
            numeric = false;
    if (!numeric) {
        f.m_kind = Kind::Date;
        f.m_datePattern = p.trimmed();
        return f;
    }
    f.m_kind = Kind::Number;
    // lastIndexOf gives -1 when a character is absent, so sep is -1 only when neither ',' nor '.'
    // appears. "0" then keeps 0 decimals and the default ',' separator.
    const int sep = std::max(int(p.lastIndexOf(QLatin1Char(','))), int(p.lastIndexOf(QLatin1Char('.'))));
    if (sep >= 0) {
        f.m_separator = p[sep];
        f.m_decimals = int(p.size()) - sep - 1;
    }
    f.m_group = p.left(sep >= 0 ? sep : p.size()).contains(QLatin1Char(' '));
    return f;
}

namespace {

// The digits of `scaled` (the value times 10^decimals, whole) with the separator and groups.
QString scaledText(qulonglong magnitude, bool negative, int decimals, QChar separator, bool group) {
    // Splits the digits from the right. Magnitude 5 with 2 decimals gives digits "5", an empty
    // integer part that becomes "0", and a fraction "5" padded to "05", which yields "0,05".
    const QString digits = QString::number(magnitude);
    QString intPart = decimals > 0 ? digits.left(std::max<qsizetype>(0, digits.size() - decimals)) : digits;
    QString fraction = decimals > 0 ? digits.right(std::min<qsizetype>(digits.size(), decimals)) : QString();
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    while (fraction.size() < decimals)
        fraction.prepend(QLatin1Char('0'));
    // Blanks are inserted from the right every three digits: "1234567" becomes "1234 567", then "1
    // 234 567".
    if (group)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, QLatin1Char(' '));
    // The minus is dropped when the rounded magnitude is 0, so -0.001 with 2 decimals is written
    // "0,00".
    QString out = negative && magnitude != 0 ? QStringLiteral("-") + intPart : intPart;
    if (decimals > 0)
        out += separator + fraction;
    return out;
}

} // namespace

// A non-finite value (NaN or infinity) gives an empty string.
QString ValueFormat::number(double value, int decimals, QChar separator, bool group) {
    if (!std::isfinite(value))
        return QString();
    double scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // The small factor turns binary noise such as 2.675 -> 267.49999... into the half it was meant to be.
    const double scaled = std::round(value * scale * (1 + 8 * DBL_EPSILON));
    return scaledText(static_cast<qulonglong>(std::fabs(scaled)), scaled < 0, decimals, separator, group);
}

QString ValueFormat::number(money::Money value, int decimals, QChar separator, bool group) {
    const qint64 k = value.kopecks();
    // The negation is done in unsigned arithmetic, so even the smallest qint64 gives its magnitude
    // without overflow.
    quint64 magnitude = k < 0 ? quint64(0) - quint64(k) : quint64(k);
    int shown = decimals;
    if (decimals < 2) {
        // Fewer decimals than kopecks: half away from zero, as the database rounds.
        const quint64 divisor = decimals == 1 ? 10 : 100;
        // For 1250 kopecks with 0 decimals, (1250+50)/100 = 13, written "13". With 1 decimal,
        // (1234+5)/10 = 123, written "12,3".
        magnitude = (magnitude + divisor / 2) / divisor;
    } else {
        shown = 2; // the kopecks; further decimals are zeros
    }
    QString out = scaledText(magnitude, k < 0, shown, separator, group);
    // 1234 kopecks with 4 decimals is written "12,34" followed by "00", giving "12,3400".
    if (decimals > 2)
        out += QString(decimals - 2, QLatin1Char('0'));
    return out;
}

QString ValueFormat::plain(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QString();
    const auto withoutTrailingZeros = [](QString s) {
        // Zeros are stripped only while a comma is present, so the whole numbers that toString
        // gives keep their zeros. "12,50" becomes "12,5", and "12,00" becomes "12".
        while (s.endsWith(QLatin1Char('0')) && s.contains(QLatin1Char(',')))
            s.chop(1);
        if (s.endsWith(QLatin1Char(',')))
            s.chop(1);
        return s;
    };
    // Money is a custom type, so it is matched by metaType before the typeId switch.
    if (value.metaType() == QMetaType::fromType<money::Money>())
        return withoutTrailingZeros(number(value.value<money::Money>(), 2, QLatin1Char(','), false));
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return withoutTrailingZeros(number(value.toDouble(), 2, QLatin1Char(','), false));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    default:
        return value.toString();
    }
}

QString ValueFormat::apply(const QVariant& value) const {
    if (!value.isValid() || value.isNull())
        return QString();
    switch (m_kind) {
    case Kind::None:
        return plain(value);
    case Kind::Number: {
        if (value.metaType() == QMetaType::fromType<money::Money>())
            return number(value.value<money::Money>(), m_decimals, m_separator, m_group);
        bool ok = false;
        // For strings, a comma is read as the decimal point, so "12,5" parses as 12.5. A string
        // that does not parse falls back to plain().
        const double d =
            value.typeId() == QMetaType::QString
                ? value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok)
                : value.toDouble(&ok);
        return ok ? number(d, m_decimals, m_separator, m_group) : plain(value);
    }
    case Kind::Date:
        // A date pattern applied to anything other than a date or date-time falls back to plain().
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(m_datePattern);
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(m_datePattern);
        return plain(value);
    }
    return plain(value);
}

} // namespace report
