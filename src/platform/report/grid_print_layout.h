// Pages of a printed grid: heading, column titles on every page, rows, footers, page numbers.
#pragma once

#include "platform/report/grid_print_description.h"
#include "platform/report/page_source.h"

namespace report {

// Every row is one line high (longer texts are cut with an ellipsis), so which rows fall on a
// page is arithmetic and pages are laid out independently.
class GridPrintLayout : public PageSource {
public:
    explicit GridPrintLayout(GridPrintDescription description);

    int pageCount() const override { return m_pageCount; }
    QPageLayout pageLayout() const override { return m_pageLayout; }
    PageDisplayList page(int index) const override;
    QString title() const override { return m_d.heading; }

    // Column widths in mm as printed.
    const QVector<double>& columnWidths() const { return m_widths; }

private:
    int firstRowOf(int page) const;
    int rowsOn(int page) const;
    DisplayItem cell(const QRectF& rect, const QString& text, const QFont& font,
                     Qt::Alignment alignment) const;

    GridPrintDescription m_d;
    QPageLayout m_pageLayout;
    QVector<double> m_widths;
    double m_rowHeight = 5, m_titleHeight = 5, m_headingHeight = 0, m_pageNumberHeight = 6;
    int m_firstPageRows = 1, m_otherPageRows = 1, m_pageCount = 1;
    bool m_footerOwnPage = false;
};

} // namespace report
