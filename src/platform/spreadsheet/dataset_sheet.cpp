// Typed cells from the rows of a data set.
#include "platform/spreadsheet/dataset_sheet.h"

#include "platform/db/dataset.h"
#include "platform/db/dataset_model.h"

namespace spreadsheet {

DataSetSheet::DataSetSheet(const db::DataSet& dataSet, QVector<Column> columns)
    : m_dataSet(dataSet), m_columns(std::move(columns)) {
    for (const Column& c : m_columns)
        m_fields << (dataSet.isOpen() ? dataSet.fieldIndex(c.field) : -1);
}

int DataSetSheet::rowCount() const {
    return m_dataSet.isOpen() ? m_dataSet.rowCount() : 0;
}

Cell DataSetSheet::cell(int row, int column) const {
    const int field = m_fields[column];
    if (field < 0)
        return Cell::blank();
    const QVariant v = m_dataSet.value(row, field);
    if (v.isNull() || !v.isValid())
        return Cell::blank();
    if (m_columns[column].asBoolean)
        return Cell::boolean(db::DataSetModel::isTicked(v));
    switch (m_dataSet.fieldType(field)) {
    case db::FieldType::Integer:
        return Cell::integer(v.toLongLong());
    case db::FieldType::Float:
    case db::FieldType::Numeric:
        // From the server's text, to the kopeck (a double precision column's too).
        if (const std::optional<money::Money> amount = m_dataSet.money(row, field))
            return Cell::money(*amount);
        if (m_dataSet.fieldType(field) == db::FieldType::Float)
            return Cell::money(v.toDouble());
        return Cell::text(v.toString()); // beyond the range of kopecks: the digits as they are
    case db::FieldType::Date:
        return Cell::date(v.toDate());
    case db::FieldType::Timestamp:
        return Cell::dateTime(v.toDateTime());
    case db::FieldType::Boolean:
        return Cell::boolean(v.toBool());
    case db::FieldType::Text:
    case db::FieldType::Other:
        break;
    }
    return Cell::text(v.toString());
}

} // namespace spreadsheet
