// Named parameters (":name") in SQL texts, translated to libpq's positional "$n".
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace db {

// Values bound by name. A key may be written with or without the leading colon.
// Supported value types: qint64/int, double, QString, QDate, QDateTime, bool, QByteArray;
// a null or invalid QVariant binds SQL NULL.
using Params = QVariantMap;

struct TranslatedSql {
    QString sql;          // the text with every :name replaced by $1, $2...
    QStringList names;    // names in the order of their numbers (each name once)
};

// Replaces :name by $n. Quoted literals ('...', "..."), dollar-quoted bodies, casts written
// "::type", and -- and /* */ comments are left untouched. Repeated names share one number.
TranslatedSql translateNamedParameters(const QString& sql);

// Text form of a value as the server reads it; a null optional when the value is SQL NULL.
// Booleans are "t"/"f", dates ISO "YYYY-MM-DD", doubles with full precision and a dot.
std::optional<QByteArray> parameterText(const QVariant& value);

} // namespace db
