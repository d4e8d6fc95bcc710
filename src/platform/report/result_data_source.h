// Report data set over the rows of one executed statement.
#pragma once

#include "platform/db/result.h"
#include "platform/report/data_source.h"

namespace report {

class ResultDataSource : public DataSource {
public:
    explicit ResultDataSource(db::Result result) : m_result(std::move(result)) {}
    int rowCount() const override { return m_result.rowCount(); }
    int fieldIndex(const QString& name) const override { return m_result.columnIndex(name); }
    QVariant value(int row, int field) const override;

private:
    db::Result m_result; // a snapshot: shares the rows, which never change under it
};

} // namespace report
