// Report data set over the rows of one executed statement.
#include "platform/report/result_data_source.h"

namespace report {

QVariant ResultDataSource::value(int row, int field) const {
    // Amounts reach the expressions as Money, so that formats and the code functions take them
    // to the kopeck. A double precision column counts too (the charge columns are cast so): the
    // server writes the shortest text that reads back as its value, and that text is exact.
    if (m_result.columnType(field) == db::FieldType::Numeric ||
        m_result.columnType(field) == db::FieldType::Float)
        if (const std::optional<money::Money> amount = m_result.money(row, field))
            return QVariant::fromValue(*amount);
    return m_result.value(row, field);
}

} // namespace report
