#include "platform/db/dataset_row_match.h"

#include <cstring>

namespace db {

bool sameValue(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    // An amount against the decimal text of a numeric column: "250.50" is 250,50 and so is "250.5".
    const QMetaType moneyType = QMetaType::fromType<money::Money>();
    if (a.metaType() == moneyType || b.metaType() == moneyType) {
        const std::optional<money::Money> x = toMoney(a), y = toMoney(b);
        return x && y && *x == *y;
    }
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return qFuzzyCompare(1.0 + a.toDouble(), 1.0 + b.toDouble());
    return a == b;
}

RowMatch::RowMatch(const Result& rows, int field, const QVariant& value)
    : m_rows(rows), m_field(field), m_value(value) {
    if (!value.isValid()) {
        m_way = Way::Null;
        return;
    }
    const FieldType type = rows.columnType(field);
    const bool textual = type == FieldType::Text || type == FieldType::Other;
    if (value.typeId() == QMetaType::QString && (textual || type == FieldType::Integer)) {
        // A text column's value is its text; a whole number's text is the one QString::number
        // writes (no sign but the minus, no leading zeros).
        m_way = Way::Text;
        m_text = value.toString().toUtf8();
        return;
    }
    if (type == FieldType::Integer) {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
            m_way = Way::Integer;
            m_integer = value.toLongLong();
            return;
        default:
            break;
        }
    }
}

bool RowMatch::matches(int row) const {
    switch (m_way) {
    case Way::Null:
        return m_rows.isNull(row, m_field);
    case Way::Text: {
        // The length first: most rows differ there, and NULL (length 0) matters only for "".
        const int length = m_rows.rawLength(row, m_field);
        if (length != m_text.size())
            return false;
        if (length == 0)
            return !m_rows.isNull(row, m_field);
        return std::memcmp(m_rows.rawText(row, m_field), m_text.constData(), size_t(length)) == 0;
    }
    case Way::Integer: {
        // A whole number's text is never empty: length 0 is NULL.
        const int length = m_rows.rawLength(row, m_field);
        return length > 0 && Result::parseInteger(m_rows.rawText(row, m_field), length) == m_integer;
    }
    case Way::Values:
        break;
    }
    return sameValue(m_rows.value(row, m_field), m_value);
}

int RowMatch::firstIn(const QVector<int>& order, int from) const {
    for (int i = from; i < order.size(); ++i)
        if (matches(order[i]))
            return i;
    return -1;
}

} // namespace db
