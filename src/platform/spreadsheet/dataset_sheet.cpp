// Typed cells from the rows of a data set.
#include "platform/spreadsheet/dataset_sheet.h"

#include "platform/db/dataset.h"
#include "platform/db/dataset_model.h"

namespace spreadsheet {

namespace {

// A closed data set gives an empty snapshot, so the sheet has no rows. Otherwise `order` holds,
// for each row r the data set shows, the index of its source row in the result, so cells come out
// in the data set's sort.
db::DataSet::Snapshot rowsOf(const db::DataSet& dataSet) {
    db::DataSet::Snapshot rows;
    if (!dataSet.isOpen())
        return rows;
    rows.rows = dataSet.result();
    rows.order.reserve(dataSet.rowCount());
    for (int r = 0; r < dataSet.rowCount(); ++r)
        rows.order << dataSet.sourceRow(r);
    return rows;
}

} // namespace

DataSetSheet::DataSetSheet(const db::DataSet& dataSet, QVector<Column> columns)
    : DataSetSheet(rowsOf(dataSet), std::move(columns)) {}

DataSetSheet::DataSetSheet(db::DataSet::Snapshot rows, QVector<Column> columns)
    : m_rows(std::move(rows)), m_columns(std::move(columns)) {
    // m_fields runs parallel to m_columns. A field the result lacks gives a negative index, and
    // cell() then returns a blank for that column in every row.
    for (const Column& c : m_columns)
        m_fields << m_rows.rows.columnIndex(c.field);
}

int DataSetSheet::rowCount() const {
    return int(m_rows.order.size());
}

bool DataSetSheet::stopped() const {
    // Each call counts one more row asked about, so the callback sees 0, 1, 2 and so on with the
    // row count. Without a callback the writing never stops.
    return m_progress && m_progress(m_written++, rowCount());
}

Cell DataSetSheet::cell(int row, int column) const {
    const int field = m_fields[column];
    if (field < 0)
        return Cell::blank();
    const int at = m_rows.order[row];
    const QVariant v = m_rows.rows.value(at, field);
    if (v.isNull() || !v.isValid())
        return Cell::blank();
    // The check-mark flag wins over the field's type, so this column becomes a boolean cell
    // whatever the field holds.
    if (m_columns[column].asBoolean)
        return Cell::boolean(db::DataSetModel::isTicked(v));
    switch (m_rows.rows.columnType(field)) {
    case db::FieldType::Integer:
        return Cell::integer(v.toLongLong());
    case db::FieldType::Float:
    case db::FieldType::Numeric:
        // From the server's text, to the kopeck (a double precision column's too).
        if (const std::optional<money::Money> amount = m_rows.rows.money(at, field))
            return Cell::money(*amount);
        // Only a double precision field whose amount money() could not give falls back to the
        // double itself. A numeric field in that case keeps its digits as text.
        if (m_rows.rows.columnType(field) == db::FieldType::Float)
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
