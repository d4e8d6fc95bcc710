#include "setup/adoption_values.h"

namespace setup::adoptionvalues {

namespace {

using Kind = CatalogColumn::Kind;

} // namespace

// An amount of this program: numeric to the kopeck.
bool isMoney(const CatalogColumn& ours) {
    return ours.kind == Kind::Numeric && ours.scale == 2;
}
// The server's own money type, exact to its currency's fractions.
bool isMoneyType(const CatalogColumn& theirs) {
    return !theirs.foreignType && theirs.typeName == QLatin1String("money");
}

bool compatible(const CatalogColumn& ours, const CatalogColumn& theirs) {
    switch (ours.kind) {
    case Kind::Integer:
        return theirs.kind == Kind::Integer;
    case Kind::Numeric:
    case Kind::Float:
        if (isMoney(ours) && (theirs.kind == Kind::Text || isMoneyType(theirs)))
            return true;
        return theirs.kind == Kind::Integer || theirs.kind == Kind::Float || theirs.kind == Kind::Numeric;
    case Kind::Text:
    case Kind::Date:
    case Kind::Bool:
        return theirs.kind == ours.kind;
    case Kind::Other:
        break;
    }
    return !theirs.foreignType && theirs.type == ours.type;
}

// A money column of ours (numeric with kopecks) fed from values that may hold fractions of a kopeck.
bool needsRounding(const CatalogColumn& ours, const CatalogColumn& theirs) {
    if (!isMoney(ours))
        return false;
    return theirs.kind == Kind::Float || theirs.kind == Kind::Text || isMoneyType(theirs) ||
           (theirs.kind == Kind::Numeric && theirs.scale != 2);
}

// Whether a text holds a value of the column's kind, as the server writes one (a condition over
// the text; its cast is safe where it holds).
QString textOfKind(const QString& value, const CatalogColumn& column) {
    switch (column.kind) {
    case Kind::Integer: {
        const QString range = column.typeName == QLatin1String("int2") ? QStringLiteral("-32768 and 32767")
                              : column.typeName == QLatin1String("int4")
                                  ? QStringLiteral("-2147483648 and 2147483647")
                                  : QStringLiteral("-9223372036854775808 and 9223372036854775807");
        return QStringLiteral("(case when %1 ~ '^[-+]?[0-9]{1,19}$' then %1::numeric between %2 end)")
            .arg(value, range);
    }
    case Kind::Date:
        return QStringLiteral(
                   "(case when %1 ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' and substr(%1, 6, 2)::int between 1 and "
                   "12 "
                   "and substr(%1, 1, 4)::int > 0 then substr(%1, 9, 2)::int between 1 and extract(day from "
                   "make_date(substr(%1, 1, 4)::int, substr(%1, 6, 2)::int, 1) + interval '1 month - 1 day') "
                   "end)")
            .arg(value);
    case Kind::Bool:
        return QStringLiteral("(%1 in ('t', 'f', 'true', 'false'))").arg(value);
    case Kind::Numeric:
    case Kind::Float:
        return QStringLiteral("(%1 ~ '^[-+]?[0-9]+([.][0-9]+)?$')").arg(value);
    case Kind::Text:
    case Kind::Other:
        break;
    }
    return QStringLiteral("true");
}

// An amount written as text: digits with a point or a comma before the fractions, blanks around.
static const QString kAmountText = QStringLiteral("^[[:space:]]*[-+]?[0-9]+([.,][0-9]+)?[[:space:]]*$");

// A stored amount as an exact numeric. numeric's cast from real keeps six digits (12 345,67 would
// become 12 345,7): a real goes through double precision, which holds every real exactly, first.
// An empty text is no amount; a text is read only once it is known to be a number.
QString exactAmount(const QString& value, const CatalogColumn& theirs) {
    if (theirs.kind == Kind::Text)
        return QStringLiteral(
                   "(case when %1::text ~ '%2' then replace(btrim(%1::text), ',', '.')::numeric end)")
            .arg(value, kAmountText);
    return value + (theirs.typeName == QLatin1String("float4") ? QStringLiteral("::float8::numeric")
                                                               : QStringLiteral("::numeric"));
}

QString notAnAmount(const QString& value) {
    return QStringLiteral("(nullif(btrim(%1::text), '') is not null and %1::text !~ '%2')")
        .arg(value, kAmountText);
}

} // namespace setup::adoptionvalues
