// Report data set held in memory: field names and rows of values (tests, benchmarks, small lists).
#pragma once

#include "platform/report/data_source.h"

#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace report {

class TableDataSource : public DataSource {
public:
    explicit TableDataSource(QStringList fields, QVector<QVariantList> rows = {});
    void appendRow(const QVariantList& row) { m_rows.append(row); }
    int rowCount() const override { return int(m_rows.size()); }
    int fieldIndex(const QString& name) const override;
    QVariant value(int row, int field) const override;

private:
    QStringList m_fields;
    QVector<QVariantList> m_rows;
};

} // namespace report
