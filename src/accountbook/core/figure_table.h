// The numbers behind a chart as a table: titles and typed cells, written like a grid's export.
#pragma once

#include "platform/spreadsheet/sheet.h"

#include <QStringList>
#include <QVector>

namespace accountbook {

class FigureTable : public spreadsheet::SheetSource {
public:
    explicit FigureTable(QStringList titles = {}) : m_titles(std::move(titles)) {}

    void appendRow(QVector<spreadsheet::Cell> row) { m_rows.append(std::move(row)); }
    void setFooter(QVector<spreadsheet::Cell> footer) { m_footer = std::move(footer); }

    int columnCount() const override { return int(m_titles.size()); }
    QString title(int column) const override { return m_titles.value(column); }
    double width(int column) const override;
    int rowCount() const override { return int(m_rows.size()); }
    spreadsheet::Cell cell(int row, int column) const override { return m_rows[row].value(column); }
    spreadsheet::Cell footer(int column) const override { return m_footer.value(column); }

    // The cell as a person reads it: amounts with two decimals, dates as dd.MM.yyyy.
    QString displayText(int row, int column) const;
    static QString displayText(const spreadsheet::Cell& cell);

private:
    QStringList m_titles;
    QVector<QVector<spreadsheet::Cell>> m_rows;
    QVector<spreadsheet::Cell> m_footer;
};

} // namespace accountbook
