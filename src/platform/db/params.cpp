/*
 * Turns SQL texts written with ":name" parameters into libpq's positional "$n" form and turns
 * bound values into the text the server reads. translateNamedParameters walks the text once,
 * copying quoted literals, identifiers, comments and dollar-quoted bodies as they are, and numbers
 * each distinct name in the order it first appears. bindParameters then takes that name list and a
 * Params map and yields one text value (or NULL) per number, in the same order. Params keeps its
 * own list of optional names, which is what lets bindParameters accept a name that is missing from
 * one side.
 */
#include "platform/db/params.h"

#include "platform/db/error.h"
#include "platform/money/money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

namespace db {

namespace {

bool isIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Length of a dollar-quote tag ("$$" or "$tag$") starting at i, or 0 when none starts there.
int dollarTagLength(const QString& s, int i) {
    // The caller only calls this with i inside the string, so s[i] is always readable.
    if (s[i] != QLatin1Char('$'))
        return 0;
    int j = i + 1;
    // "$1" is a positional parameter, and "$" before a digit never opens a tag.
    if (j < s.size() && s[j].isDigit())
        return 0; // a positional parameter, not a quote
    while (j < s.size() && isIdentChar(s[j]))
        ++j;
    // "$$" gives 2 and "$fn$" gives 4. "$abc" with no closing dollar gives 0, so that '$' is
    // copied as an ordinary character.
    if (j < s.size() && s[j] == QLatin1Char('$'))
        return j - i + 1;
    return 0;
}

} // namespace

TranslatedSql translateNamedParameters(const QString& sql) {
    TranslatedSql out;
    out.sql.reserve(sql.size());
    QHash<QString, int> numbers;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A quote that is never closed runs to the end of the text, so nothing after it is
        // translated.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted literal or identifier; a doubled quote stays inside.
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // j stands on the closing quote, and the +1 keeps that quote. The qMin covers an
            // unclosed quote, where j is already n.
            j = qMin(j + 1, n);
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The newline itself is left out here and is copied on the next pass as an ordinary
            // character.
            int j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (int tag = dollarTagLength(sql, i)) {
            const QString t = sql.mid(i, tag);
            // The body ends at the same tag. In "$f$ select :x $f$", the :x stays as written.
            int j = sql.indexOf(t, i + tag);
            j = j < 0 ? n : j + tag;
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':')) {
            // Skipping both colons at once keeps "::text" from being read as a parameter named
            // text. In ":names::text", the name is taken first and the "::" is then copied by this
            // branch.
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                out.sql += QLatin1String("::"); // a cast
                i += 2;
            } else if (i + 1 < n && isIdentStart(sql[i + 1])) {
                int j = i + 1;
                while (j < n && isIdentChar(sql[j]))
                    ++j;
                // Names are folded to lower case, so ":Fio" and ":fio" share one number.
                const QString name = sql.mid(i + 1, j - i - 1).toLower();
                // Numbers start at 1, so 0 means the name is new. For ":a, :b, :a" the result is
                // "$1, $2, $1" with names [a, b].
                int number = numbers.value(name, 0);
                if (!number) {
                    out.names << name;
                    number = int(out.names.size());
                    numbers.insert(name, number);
                }
                out.sql += QLatin1Char('$') + QString::number(number);
                i = j;
            } else {
                out.sql += c;
                ++i;
            }
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

std::optional<QByteArray> parameterText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // Money is a user type outside the switch's ids, so it is checked first.
    if (value.metaType() == QMetaType::fromType<money::Money>())
        return value.value<money::Money>().toFileString().toLatin1();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QByteArray(value.toBool() ? "t" : "f");
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits give back the same double when read. QByteArray::number
        // always writes a dot, whatever the locale.
        return QByteArray::number(value.toDouble(), 'g', 17);
    // Qt 6 no longer counts an empty date as a null variant: an empty date edit is NULL here,
    // not an empty text the server cannot read.
    case QMetaType::QDate:
        if (!value.toDate().isValid())
            return std::nullopt;
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid())
            return std::nullopt;
        return value.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QTime:
        if (!value.toTime().isValid())
            return std::nullopt;
        return value.toTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Every integer width goes through one 64-bit conversion.
        return QByteArray::number(value.toLongLong());
    default:
        // Anything else, QString included, goes as its string form in UTF-8.
        return value.toString().toUtf8();
    }
}

Params& Params::optional(const QString& name, const QVariant& value) {
    const QString n = normalisedName(name);
    // One entry per name: an earlier key for it (perhaps spelt with a colon) is replaced.
    for (auto it = begin(); it != end();)
        it = normalisedName(it.key()) == n ? erase(it) : std::next(it);
    insert(n, value);
    // m_optional keeps each normalised name once, however often optional() is called.
    if (!m_optional.contains(n))
        m_optional << n;
    return *this;
}

Params& Params::optional(const QVariantMap& values) {
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        optional(it.key(), it.value());
    return *this;
}

bool Params::isOptional(const QString& name) const {
    return m_optional.contains(normalisedName(name));
}

QString Params::normalisedName(const QString& name) {
    return (name.startsWith(QLatin1Char(':')) ? name.mid(1) : name).toLower();
}

QList<std::optional<QByteArray>> bindParameters(const QStringList& names, const Params& params) {
    QHash<QString, QVariant> byName;
    byName.reserve(params.size());
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        const QString n = Params::normalisedName(it.key());
        // Distinct map keys can still fold to one name, for example "Fio" and ":fio".
        if (byName.contains(n))
            throw Error(QStringLiteral("Значение параметра :%1 задано дважды").arg(n));
        byName.insert(n, it.value());
    }
    QList<std::optional<QByteArray>> values;
    values.reserve(names.size());
    for (const QString& name : names) {
        // The names come from translateNamedParameters and are already lower case, matching
        // byName's keys.
        const auto it = byName.constFind(name);
        if (it != byName.constEnd())
            values << parameterText(it.value());
        else if (params.isOptional(name))
            values << std::nullopt;
        else
            throw Error(QStringLiteral("Не задано значение параметра :%1").arg(name));
    }
    // This runs after every name has been matched, so a missing value is reported before an unused
    // one.
    for (auto it = byName.constBegin(); it != byName.constEnd(); ++it)
        if (!names.contains(it.key()) && !params.isOptional(it.key()))
            throw Error(QStringLiteral("Параметр :%1 не используется в запросе").arg(it.key()));
    return values;
}

} // namespace db
