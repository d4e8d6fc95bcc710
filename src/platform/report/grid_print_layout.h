// Pages of a printed grid: heading, column titles on every page, rows, footers, page numbers.
#pragma once

#include "platform/report/grid_print_description.h"
#include "platform/report/page_source.h"

namespace report {

class MmMetrics;

// Nothing printed is cut. A column aligned left (names, addresses, notes) wraps its text onto as
// many lines as it needs, a line break in a value included, and its row grows to hold them; any
// other column (amounts, numbers, dates, check marks) is never narrower than its widest value, so
// an amount is always printed whole. When the columns cannot fit the page so, the font is made
// smaller until they do. Rows are measured once when the layout is made; which rows fall on a
// page is kept, so pages are still laid out independently.
class GridPrintLayout : public PageSource {
public:
    explicit GridPrintLayout(GridPrintDescription description);

    int pageCount() const override { return m_pageCount; }
    QPageLayout pageLayout() const override { return m_pageLayout; }
    PageDisplayList page(int index) const override;
    QString title() const override { return m_d.heading; }

    // Column widths in mm as printed.
    const QVector<double>& columnWidths() const { return m_widths; }
    // The font of the rows as printed: the one asked for, or smaller where the table had to shrink.
    const QFont& bodyFont() const { return m_d.bodyFont; }

private:
    // The widest texts of a column in mm, in one font.
    struct TextExtents {
        double line = 0;      // a line of a cell or a footer
        double word = 0;      // a word of a cell or a footer (wrapped columns)
        double titleWord = 0; // a word of the title
        double title = 0;     // the title on one line
    };
    struct ColumnNeeds {
        double wanted = 0;  // mm: the widest text in optimal widths, else the width on screen
        double minimum = 0; // mm: narrower, an amount would be cut or a name broken too often
        double whole = 0;   // mm: the widest line on one line
    };
    bool wraps(int column) const;
    // The cell as printed: a column that does not wrap shows a line break as a blank.
    QString cellText(int row, int column) const;
    QVector<TextExtents> measureColumns(const QFont& bodyFont) const;
    // What the columns need with the texts `scale` times as wide as measured.
    QVector<ColumnNeeds> needsOf(const QVector<TextExtents>& extents, double scale) const;
    // Sets the column widths and the body font for a page `pageWidth` mm wide; false when even
    // the smallest font leaves the table wider, and its columns were narrowed to the page.
    bool fitColumns(double pageWidth);
    double rowHeight(const QStringList& texts, const QFont& font, const MmMetrics& metrics) const;
    // Which rows go on which page, given the room for rows on the first page and on the others (mm).
    void paginate(double firstPage, double otherPages);
    int firstRowOf(int page) const;
    int rowsOn(int page) const;
    DisplayItem cell(const QRectF& rect, const QString& text, const QFont& font, int column) const;

    GridPrintDescription m_d;
    QPageLayout m_pageLayout;
    QVector<double> m_widths;
    QVector<double> m_rowHeights; // mm, each row
    QVector<double> m_footerHeights;
    QVector<int> m_pageStarts; // the first row of each page that has rows
    double m_titleHeight = 5, m_headingHeight = 0, m_pageNumberHeight = 6;
    int m_pageCount = 1;
    bool m_footerOwnPage = false;
};

} // namespace report
