// What a grid hands over to be printed as a table: visible columns in order, rows, footers, page set-up.
#pragma once

#include "platform/db/result.h"

#include <QFont>
#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace report {

struct GridPrintColumn {
    QString title;
    double width = 0; // width as shown on screen, in pixels (used as proportions)
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A column of a grid as printed from a snapshot of its rows.
struct GridPrintField {
    int field = -1; // the column of the rows it shows; -1 prints empty cells
    QString title;
    double width = 100; // on screen, in pixels
    Qt::Alignment alignment = Qt::AlignLeft;
    bool checkMark = false; // shows a check mark on screen: printed kCheckedText when ticked
};

// A grid fills this from what it shows: hidden columns are simply left out, and cellText reads
// the text a cell shows (row in the grid's order, column an index into `columns`).
struct GridPrintDescription {
    // What a ticked check-mark cell prints.
    static inline const QString kCheckedText = QStringLiteral("Да");

    QVector<GridPrintColumn> columns;
    int rowCount = 0;
    std::function<QString(int row, int column)> cellText;
    // Footer lines under the table, each with one text per column (sums, counts, fixed texts).
    QVector<QStringList> footerRows;

    QString heading; // printed above the table on the first page
    QFont headingFont = QFont(QStringLiteral("Times New Roman"), 14, QFont::Bold);
    QFont bodyFont = QFont(QStringLiteral("Times New Roman"), 9);
    bool landscape = false;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QMarginsF marginsMm = QMarginsF(20, 20, 20, 20);
    // Columns as wide as their longest text (titles, cells, footers) instead of as on screen;
    // either way a table wider than the page is narrowed to fit.
    bool optimalWidths = false;
    // With optimal widths, a table wider than the page is printed in a smaller font (down to 4
    // points) until every cell fits whole, as far as it can, instead of having its cells cut.
    bool shrinkToFit = false;

    // Columns and cells from a snapshot of a grid's rows: `rows` a copy of the rows (a snapshot,
    // see db::Result), `order` the shown order (printed row -> row of `rows`), `fields` the
    // visible columns in their on-screen order. Cells print the text the grid shows
    // (db::DataSetModel::cellText); the description reads nothing else, so it can be laid out on
    // any thread whatever the grid and its data set do meanwhile.
    static GridPrintDescription fromSnapshot(db::Result rows, QVector<int> order,
                                             const QVector<GridPrintField>& fields);
};

} // namespace report
