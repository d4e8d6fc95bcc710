// Named parameters (":name") in SQL texts, translated to libpq's positional "$n".
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace db {

// Values bound by name. A key may be written with or without the leading colon and in any case
// (names in SQL texts are folded to lower case). Supported value types: qint64/int, money::Money,
// double (for double precision, never an amount), QString, QDate, QDateTime, bool, QByteArray; a
// null or invalid QVariant binds SQL NULL. An amount goes as Money or as the exact decimal text a
// numeric column reads as.
//
// Binding is strict: every name a statement uses must have a value, and every value must be used
// by the statement, so a misspelt name or a forgotten value is an error instead of a silent NULL.
// A name declared optional may be left out of the statement, and binds its value (NULL unless
// one is given) where the statement does name it:
//
//     db::Params p{{"fio", fio}};
//     p.optional("lit");                 // NULL where the statement names :lit
//     p.optional("n_kvartiri", number);  // used only by statements that name :n_kvartiri
class Params : public QVariantMap {
public:
    using QVariantMap::QVariantMap;
    Params() = default;
    Params(const QVariantMap& values) : QVariantMap(values) {}

    // Declares the name optional and gives it the value (NULL by default).
    Params& optional(const QString& name, const QVariant& value = QVariant());
    // Declares every entry optional: a pool of values several statements draw from.
    Params& optional(const QVariantMap& values);
    bool isOptional(const QString& name) const;

    // The name as statements know it: without a leading colon, in lower case.
    static QString normalisedName(const QString& name);

private:
    QStringList m_optional; // normalised names
};

struct TranslatedSql {
    QString sql;       // the text with every :name replaced by $1, $2...
    QStringList names; // names in the order of their numbers (each name once)
};

// Replaces :name by $n. Quoted literals ('...', "..."), dollar-quoted bodies, casts written
// "::type", and -- and /* */ comments are left untouched. Repeated names share one number.
TranslatedSql translateNamedParameters(const QString& sql);

// Text form of a value as the server reads it; a null optional when the value is SQL NULL.
// Booleans are "t"/"f", dates ISO "YYYY-MM-DD", amounts with two decimals and a dot ("-250.75"),
// doubles with full precision and a dot.
std::optional<QByteArray> parameterText(const QVariant& value);

// The text values of the statement's names, in order. Throws db::Error naming the parameter when
// a name has no value (and is not optional), when a value is given for a name the statement does
// not use (and is not optional), or when two keys give the same name.
QList<std::optional<QByteArray>> bindParameters(const QStringList& names, const Params& params);

} // namespace db
