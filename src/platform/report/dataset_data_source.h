// Report data set over a window's db::DataSet, read in the order the data set shows.
#pragma once

#include "platform/db/dataset.h"
#include "platform/report/data_source.h"

#include <QPointer>

namespace report {

// Follows the data set as it is: rows read at layout time, in its sorted order. A data set
// destroyed meanwhile reads as empty.
class DataSetDataSource : public DataSource {
public:
    explicit DataSetDataSource(const db::DataSet* dataSet);
    int rowCount() const override;
    int fieldIndex(const QString& name) const override;
    QVariant value(int row, int field) const override;

private:
    QPointer<const db::DataSet> m_dataSet;
};

} // namespace report
