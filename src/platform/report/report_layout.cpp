// Page layout of a template over bound data.
#include "platform/report/report_layout.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

constexpr double kEps = 1e-6; // mm: bands and items that touch exactly count as touching

// A text of the band that came out taller than its box, in page coordinates.
struct Growth {
    double top = 0, bottom = 0; // the box as the template gives it
    double extra = 0;           // how much taller it came out
    double shift = 0;           // how far growths above it moved it down
};

// How far a point of the band at height y moves down: the largest push of the growths whose box
// ends at or above y, each pushing by its own move plus its extra height.
double shiftAt(const QVector<Growth>& growths, double y, const Growth* self = nullptr) {
    double s = 0;
    for (const Growth& g : growths)
        if (&g != self && g.bottom <= y + kEps)
            s = std::max(s, g.shift + g.extra);
    return s;
}

bool bandGrows(const Band& band) {
    return std::any_of(band.items.begin(), band.items.end(), [](const auto& item) { return item->grows(); });
}

} // namespace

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
    m_rowsPerPage = std::max(1, int(std::floor((free + kEps) / master->height)));
    if (master->maxRowsPerPage > 0)
        m_rowsPerPage = std::min(m_rowsPerPage, master->maxRowsPerPage);
    if (m_rowsPerPage > 1 && bandGrows(*master)) {
        paginateGrowingRows(*master, free);
        return;
    }
    if (master->splitAt > 0 && bandGrows(*master)) {
        paginateSplitRows(*master, free);
        return;
    }
    m_pageCount = std::max(1, (m_rows + m_rowsPerPage - 1) / m_rowsPerPage);
}

void ReportLayout::paginateGrowingRows(const Band& master, double free) {
    EvalContext eval;
    eval.data = &m_data;
    eval.masterName = master.dataSet;
    m_pageStarts = {0};
    double used = 0;
    int onPage = 0;
    for (int row = 0; row < m_rows; ++row) {
        eval.masterRow = row;
        PageDisplayList scratch;
        const double height = layoutBand(master, QPointF(), eval, scratch);
        if (onPage > 0 && (used + height > free + kEps || onPage >= m_rowsPerPage)) {
            m_pageStarts.append(row);
            used = 0;
            onPage = 0;
        }
        used += height;
        ++onPage;
    }
    m_pageCount = int(m_pageStarts.size());
}

void ReportLayout::paginateSplitRows(const Band& master, double free) {
    EvalContext eval;
    eval.data = &m_data;
    eval.masterName = master.dataSet;
    for (int row = 0; row < m_rows; ++row) {
        eval.masterRow = row;
        PageDisplayList scratch;
        if (layoutBand(master, QPointF(), eval, scratch) > free + kEps) {
            m_pageParts.append({row, 1});
            m_pageParts.append({row, 2});
        } else {
            m_pageParts.append({row, 0});
        }
    }
    m_pageCount = std::max(1, int(m_pageParts.size()));
}

int ReportLayout::firstRow(int page) const {
    return m_pageStarts.isEmpty() ? page * m_rowsPerPage : m_pageStarts.value(page, m_rows);
}

int ReportLayout::endRow(int page) const {
    return std::min(m_rows, m_pageStarts.isEmpty() ? firstRow(page) + m_rowsPerPage
                                                   : m_pageStarts.value(page + 1, m_rows));
}

QPageLayout ReportLayout::pageLayout() const {
    return m_template ? m_template->pageLayout()
                      : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

double ReportLayout::layoutBand(const Band& band, QPointF origin, EvalContext eval, PageDisplayList& page,
                                double* splitY) const {
    if (splitY)
        *splitY = origin.y() + band.splitAt;
    LayoutContext context{eval, origin, &m_images};
    const qsizetype first = page.items.size();
    QVector<Growth> growths;
    // The bottom edge each framed or filled text has in the template, by display item: a cell of a
    // table row stretches to the row's tallest cell.
    QVector<std::pair<qsizetype, double>> cells;
    for (const auto& item : band.items) {
        const qsizetype before = page.items.size();
        item->layout(context, page);
        const QRectF box = item->geometry().translated(origin);
        for (qsizetype i = before; i < page.items.size(); ++i) {
            const DisplayItem& d = page.items[i];
            if (d.kind == DisplayItem::Kind::Text && (d.frameSides != 0 || d.fill.isValid()))
                cells.append({i, box.bottom()});
        }
        if (!item->grows())
            continue;
        double extra = 0;
        for (qsizetype i = before; i < page.items.size(); ++i)
            extra = std::max(extra, page.items[i].rect.bottom() - box.bottom());
        if (extra > kEps)
            growths.append({box.top(), box.bottom(), extra, 0});
    }
    if (growths.isEmpty())
        return band.height;

    // Sorted by their bottom edge, a growth is moved only by those before it.
    std::sort(growths.begin(), growths.end(),
              [](const Growth& a, const Growth& b) { return a.bottom < b.bottom; });
    for (Growth& g : growths)
        g.shift = shiftAt(growths, g.top, &g);
    // A framed text whose box reaches down to a growth's bottom edge keeps its top and stretches its
    // bottom with the growth, as a rectangle does; taken before the items move.
    QHash<qsizetype, double> stretched;
    for (const auto& [index, bottom] : std::as_const(cells)) {
        const DisplayItem& d = page.items[index];
        const double newBottom = bottom + shiftAt(growths, bottom);
        const double top = d.rect.top() + shiftAt(growths, d.rect.top());
        if (newBottom > top + d.rect.height() + kEps)
            stretched.insert(index, newBottom - top);
    }
    for (qsizetype i = first; i < page.items.size(); ++i) {
        DisplayItem& d = page.items[i];
        switch (d.kind) {
        case DisplayItem::Kind::Line: {
            // The rectangle holds the two end points, not a normalised box.
            const QPointF p1 = d.rect.topLeft(), p2 = d.rect.bottomRight();
            d.rect = QRectF(QPointF(p1.x(), p1.y() + shiftAt(growths, p1.y())),
                            QPointF(p2.x(), p2.y() + shiftAt(growths, p2.y())));
            break;
        }
        case DisplayItem::Kind::Rect: {
            const double top = d.rect.top(), bottom = d.rect.bottom();
            d.rect.setTop(top + shiftAt(growths, top));
            d.rect.setBottom(bottom + shiftAt(growths, bottom));
            break;
        }
        default: {
            const double dy = shiftAt(growths, d.rect.top());
            if (dy <= 0)
                break;
            d.rect.translate(0, dy);
            if (!d.textRect.isEmpty())
                d.textRect.translate(0, dy);
            break;
        }
        }
        if (const auto it = stretched.constFind(i); it != stretched.cend()) {
            d.rect.setHeight(*it);
            if (!d.textRect.isEmpty())
                d.textRect.setHeight(*it);
        }
    }
    if (splitY)
        *splitY += shiftAt(growths, *splitY);
    return band.height + shiftAt(growths, origin.y() + band.height);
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
    if (!m_pageParts.isEmpty()) {
        const auto [row, part] = m_pageParts.value(index);
        eval.masterName = master->dataSet;
        eval.masterRow = row;
        double y = paint.top();
        if (header)
            y += layoutBand(*header, QPointF(paint.left(), y), eval, page);
        PageDisplayList whole;
        double split = 0;
        layoutBand(*master, QPointF(paint.left(), y), eval, part == 0 ? page : whole, &split);
        // The part below the cut moves up to where the band starts.
        for (DisplayItem& d : whole.items) {
            const bool below = d.rect.top() >= split - kEps;
            if ((part == 1) == below)
                continue;
            if (below) {
                d.rect.translate(0, y - split);
                if (!d.textRect.isEmpty())
                    d.textRect.translate(0, y - split);
            }
            page.items.append(std::move(d));
        }
        if (footer)
            layoutBand(*footer, QPointF(paint.left(), paint.bottom() - footer->height), eval, page);
        return page;
    }
    const int first = firstRow(index);
    const int end = endRow(index);
    if (master) {
        eval.masterName = master->dataSet;
        eval.masterRow = first;
    }
    double y = paint.top();
    if (header)
        y += layoutBand(*header, QPointF(paint.left(), y), eval, page);
    if (master) {
        for (int row = first; row < end; ++row) {
            eval.masterRow = row;
            y += layoutBand(*master, QPointF(paint.left(), y), eval, page);
        }
        eval.masterRow = first;
    }
    if (footer)
        layoutBand(*footer, QPointF(paint.left(), paint.bottom() - footer->height), eval, page);
    return page;
}

} // namespace report
