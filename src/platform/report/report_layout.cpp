// Page layout of a template over bound data.
#include "platform/report/report_layout.h"

#include <cmath>

namespace report {

ReportLayout::ReportLayout(std::shared_ptr<const ReportTemplate> tmpl, ReportData data, QString title)
    : m_template(std::move(tmpl)), m_data(std::move(data)), m_title(std::move(title)) {
    if (!m_template)
        return;
    const Band* header = m_template->band(Band::Type::PageHeader);
    const Band* master = m_template->band(Band::Type::Master);
    const Band* footer = m_template->band(Band::Type::PageFooter);
    if (!master) {
        m_pageCount = 1;
        return;
    }
    if (master->dataSet.isEmpty()) {
        m_rows = 1;
    } else {
        const DataSource* source = m_data.dataSource(master->dataSet);
        m_rows = source ? source->rowCount() : 0;
    }
    const QPageLayout layout = m_template->pageLayout();
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    const double free = paint.height() - (header ? header->height : 0) - (footer ? footer->height : 0);
    // A little slack so that bands summing exactly to the free height still fit.
    m_rowsPerPage = std::max(1, int(std::floor((free + 1e-6) / master->height)));
    if (master->maxRowsPerPage > 0)
        m_rowsPerPage = std::min(m_rowsPerPage, master->maxRowsPerPage);
    m_pageCount = std::max(1, (m_rows + m_rowsPerPage - 1) / m_rowsPerPage);
}

QPageLayout ReportLayout::pageLayout() const {
    return m_template ? m_template->pageLayout()
                      : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

void ReportLayout::layoutBand(const Band& band, QPointF origin, EvalContext eval,
                              PageDisplayList& page) const {
    LayoutContext context{eval, origin, &m_images};
    for (const auto& item : band.items)
        item->layout(context, page);
}

PageDisplayList ReportLayout::page(int index) const {
    PageDisplayList page;
    const QPageLayout layout = pageLayout();
    page.pageSizeMm = layout.fullRect(QPageLayout::Millimeter).size();
    if (!m_template || index < 0 || index >= m_pageCount)
        return page;
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    const Band* header = m_template->band(Band::Type::PageHeader);
    const Band* master = m_template->band(Band::Type::Master);
    const Band* footer = m_template->band(Band::Type::PageFooter);

    EvalContext eval;
    eval.data = &m_data;
    eval.page = index + 1;
    eval.pageCount = m_pageCount;
    const int firstRow = index * m_rowsPerPage;
    const int lastRow = std::min(m_rows, firstRow + m_rowsPerPage);
    if (master) {
        eval.masterName = master->dataSet;
        eval.masterRow = firstRow;
    }
    double y = paint.top();
    if (header) {
        layoutBand(*header, QPointF(paint.left(), y), eval, page);
        y += header->height;
    }
    if (master) {
        for (int row = firstRow; row < lastRow; ++row) {
            eval.masterRow = row;
            layoutBand(*master, QPointF(paint.left(), y), eval, page);
            y += master->height;
        }
        eval.masterRow = firstRow;
    }
    if (footer)
        layoutBand(*footer, QPointF(paint.left(), paint.bottom() - footer->height), eval, page);
    return page;
}

} // namespace report
