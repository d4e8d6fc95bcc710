// A sheet over the rows of a data set: chosen fields with titles, typed by the fields' types.
#pragma once

#include "platform/db/dataset.h"
#include "platform/spreadsheet/sheet.h"

#include <QVector>
#include <functional>

namespace spreadsheet {

// Cells take their type from the field: integers, money (float and numeric fields, which the
// workstation shows with two decimals), dates, date-times, booleans, text. Rows are read in the
// data set's order (its sort) as the writer asks for them. The sheet keeps a snapshot of the rows
// (db::Result copies are snapshots), so a worker thread may write it while the data set goes on.
class DataSetSheet : public SheetSource {
public:
    struct Column {
        QString field;
        QString title;
        double width = 0;       // characters; 0: the default
        bool asBoolean = false; // a check-mark column: true for true, non-zero, "t", "true"
        Cell footer;
    };

    // The rows the data set has read, in its order.
    DataSetSheet(const db::DataSet& dataSet, QVector<Column> columns);
    // The rows of a snapshot, in its order.
    DataSetSheet(db::DataSet::Snapshot rows, QVector<Column> columns);

    // Told before each row is written, with the rows in all; true stops the writing (a cancel).
    void setProgress(std::function<bool(int row, int rows)> progress) { m_progress = std::move(progress); }
    bool stopped() const override;

    int columnCount() const override { return int(m_columns.size()); }
    QString title(int column) const override { return m_columns[column].title; }
    double width(int column) const override { return m_columns[column].width; }
    int rowCount() const override;
    Cell cell(int row, int column) const override;
    Cell footer(int column) const override { return m_columns[column].footer; }

private:
    db::DataSet::Snapshot m_rows;
    QVector<Column> m_columns;
    std::function<bool(int, int)> m_progress;
    mutable int m_written = 0; // rows asked about by stopped()
    QVector<int> m_fields;     // data set field per column, -1 when missing
};

} // namespace spreadsheet
