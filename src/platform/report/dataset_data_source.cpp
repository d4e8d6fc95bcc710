// Report data set over a db::DataSet.
#include "platform/report/dataset_data_source.h"

namespace report {

// Exposes a db::DataSet as a report data source, reading rows and values live from it each time
// they are asked for, and turning its numeric and float amounts into Money.
DataSetDataSource::DataSetDataSource(const db::DataSet* dataSet) : m_dataSet(dataSet) {}

// A destroyed (null) or closed data set reads as having no rows.
int DataSetDataSource::rowCount() const {
    return m_dataSet && m_dataSet->isOpen() ? m_dataSet->rowCount() : 0;
}

int DataSetDataSource::fieldIndex(const QString& name) const {
    return m_dataSet ? m_dataSet->fieldIndex(name) : -1;
}

QVariant DataSetDataSource::value(int row, int field) const {
    if (!m_dataSet)
        return QVariant();
    // Amounts reach the expressions as Money (see ResultDataSource).
    if (m_dataSet->fieldType(field) == db::FieldType::Numeric ||
        m_dataSet->fieldType(field) == db::FieldType::Float)
        if (const std::optional<money::Money> amount = m_dataSet->money(row, field))
            return QVariant::fromValue(*amount);
    return m_dataSet->value(row, field);
}

} // namespace report
