// Lays out the pages of a template over bound data, one page at a time.
#pragma once

#include "platform/report/page_source.h"
#include "platform/report/report_data.h"
#include "platform/report/report_template.h"

#include <memory>

namespace report {

// A band whose texts do not grow has a fixed height, so the master rows that fall on page k are known
// without laying out the pages before it: page k holds rows k*n … k*n+n-1, where n is how many
// master bands fit between the page header and the page footer (at least one, at most the band's
// maxRowsPerPage). So does a band that fits only once on a page, grown or not. A band with growing
// texts that fits more than once is measured row by row when the layout is made, and each page
// takes the rows that fit. The number of rows is read once, when the layout is made. A band
// printed once per page that may be cut (splitAt) is measured row by row too: a row that comes
// out taller than the page takes two pages, cut at that line as it has moved with the growths
// above it.
//
// A growing text moves down everything of its band that lies below its box (whatever starts at or
// under its bottom edge); lines and rectangles that reach across its bottom edge stretch, so a
// frame keeps enclosing what it enclosed, and so do framed or filled texts whose box reaches down
// to it: the cells of a table row all take the height of the row's tallest cell.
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
    // Lays out one band at `origin`; returns its height as laid out, grown texts and all.
    // `splitY`, when given, receives where the band's split line came to lie on the page.
    double layoutBand(const Band& band, QPointF origin, EvalContext eval, PageDisplayList& page,
                      double* splitY = nullptr) const;
    void paginateGrowingRows(const Band& master, double free);
    void paginateSplitRows(const Band& master, double free);
    int firstRow(int page) const;
    int endRow(int page) const;

    std::shared_ptr<const ReportTemplate> m_template;
    ReportData m_data;
    QString m_title;
    int m_rows = 0;
    int m_rowsPerPage = 1;
    int m_pageCount = 0;
    QVector<int> m_pageStarts; // first row of each page, when the rows were measured one by one
    // Split bands: the row of each page and which part of it (0 whole, 1 above the cut, 2 below).
    QVector<std::pair<int, int>> m_pageParts;
    mutable QHash<QString, QImage> m_images;
};

} // namespace report
