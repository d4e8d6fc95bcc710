// What a grid hands over to be printed as a table: visible columns in order, rows, footers, page set-up.
#pragma once

#include <QFont>
#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QAbstractItemModel;

namespace report {

struct GridPrintColumn {
    QString title;
    double width = 0; // width as shown on screen, in pixels (used as proportions)
    Qt::Alignment alignment = Qt::AlignLeft;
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

    // Columns and cells from an item model as a view shows it: `columns` are the model columns
    // that are visible, in their visual order, `widths` their widths on screen (same length, or
    // empty for equal widths). Titles come from the horizontal header, texts and alignments
    // from Qt::DisplayRole and Qt::TextAlignmentRole; a cell with a check state (a check-mark
    // column, which shows no text) prints kCheckedText when ticked. The model must outlive the
    // printing.
    static GridPrintDescription fromModel(const QAbstractItemModel* model, const QVector<int>& columns,
                                          const QVector<double>& widths = {});
};

} // namespace report
