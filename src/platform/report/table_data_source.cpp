// In-memory report data set.
#include "platform/report/table_data_source.h"

namespace report {

TableDataSource::TableDataSource(QStringList fields, QVector<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows)) {}

// Names match regardless of case, and the first match wins among duplicates. -1 means there is no
// such field.
int TableDataSource::fieldIndex(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TableDataSource::value(int row, int field) const {
    // A row or field out of range, including a field past the end of a short row, reads as a null
    // QVariant instead of failing.
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_rows[row].size())
        return QVariant();
    return m_rows[row][field];
}

} // namespace report
