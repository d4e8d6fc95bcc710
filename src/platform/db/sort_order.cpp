// The in-memory sort of a data set.
#include "platform/db/sort_order.h"

#include <QStringList>

namespace db {

SortOrder SortOrder::by(const QString& field, bool descending) {
    SortOrder order;
    order.m_keys.push_back({field, descending});
    return order;
}

SortOrder SortOrder::parse(const QString& text) {
    SortOrder order;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // simplified() collapses runs of blanks, so "street   desc" gives two words; a part made
        // only of blanks gives none and is skipped.
        const QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        order.m_keys.push_back(
            {words[0], words.value(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0});
    }
    return order;
}

QString SortOrder::text() const {
    QStringList parts;
    for (const Key& k : m_keys)
        parts << k.field + (k.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return parts.join(QStringLiteral(", "));
}

SortOrder SortOrder::toggled(const QString& field) const {
    const Key head = first();
    const bool ascendingByField =
        !isEmpty() && !head.descending && head.field.compare(field, Qt::CaseInsensitive) == 0;
    return by(field, ascendingByField);
}

} // namespace db
