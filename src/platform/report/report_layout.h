// Lays out the pages of a template over bound data, one page at a time.
#pragma once

#include "platform/report/page_source.h"
#include "platform/report/report_data.h"
#include "platform/report/report_template.h"

#include <memory>

namespace report {

// All bands have a fixed height, so the master rows that fall on page k are known without
// laying out the pages before it: page k holds rows k*n … k*n+n-1, where n is how many master
// bands fit between the page header and the page footer (at least one, at most the band's
// maxRowsPerPage). The number of rows is read once, when the layout is made.
class ReportLayout : public PageSource {
public:
    // A null template gives a report without pages.
    ReportLayout(std::shared_ptr<const ReportTemplate> tmpl, ReportData data, QString title = QString());

    int pageCount() const override { return m_pageCount; }
    QPageLayout pageLayout() const override;
    PageDisplayList page(int index) const override;
    QString title() const override { return m_title; }

    int rowCount() const { return m_rows; }
    int rowsPerPage() const { return m_rowsPerPage; }

private:
    void layoutBand(const Band& band, QPointF origin, EvalContext eval, PageDisplayList& page) const;

    std::shared_ptr<const ReportTemplate> m_template;
    ReportData m_data;
    QString m_title;
    int m_rows = 0;
    int m_rowsPerPage = 1;
    int m_pageCount = 0;
    mutable QHash<QString, QImage> m_images;
};

} // namespace report
