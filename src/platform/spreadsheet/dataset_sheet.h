// A sheet over the rows of a data set: chosen fields with titles, typed by the fields' types.
#pragma once

#include "platform/spreadsheet/sheet.h"

#include <QVector>

namespace db {
class DataSet;
}

namespace spreadsheet {

// Cells take their type from the field: integers, money (float and numeric fields, which the
// workstation shows with two decimals), dates, date-times, booleans, text. Rows are read in the
// data set's order (its sort) as the writer asks for them.
class DataSetSheet : public SheetSource {
public:
    struct Column {
        QString field;
        QString title;
        double width = 0;       // characters; 0: the default
        bool asBoolean = false; // a check-mark column: true for true, non-zero, "t", "true"
        Cell footer;
    };

    DataSetSheet(const db::DataSet& dataSet, QVector<Column> columns);

    int columnCount() const override { return int(m_columns.size()); }
    QString title(int column) const override { return m_columns[column].title; }
    double width(int column) const override { return m_columns[column].width; }
    int rowCount() const override;
    Cell cell(int row, int column) const override;
    Cell footer(int column) const override { return m_columns[column].footer; }

private:
    const db::DataSet& m_dataSet;
    QVector<Column> m_columns;
    QVector<int> m_fields; // data set field per column, -1 when missing
};

} // namespace spreadsheet
