// Table printing of grids.
#include "platform/report/grid_print_layout.h"

#include <QFontMetricsF>
#include <QImage>
#include <cmath>

namespace report {

namespace {

constexpr double kPadding = 1.0; // mm between a cell's frame and its text
constexpr double kSmallestTitlePoints = 3.0;

// Font metrics in mm, measured on an image of a fixed resolution.
class MmMetrics {
public:
    explicit MmMetrics(const QFont& font) : m_image(1, 1, QImage::Format_RGB32) {
        m_image.setDotsPerMeterX(qRound(1200 / 0.0254));
        m_image.setDotsPerMeterY(qRound(1200 / 0.0254));
        m_metrics.emplace(font, &m_image);
    }
    double width(const QString& text) const { return m_metrics->horizontalAdvance(text) * 25.4 / 1200; }
    double lineHeight() const { return m_metrics->lineSpacing() * 25.4 / 1200; }
    double height(const QString& text, double widthMm) const {
        const double px = widthMm * 1200 / 25.4;
        return m_metrics->boundingRect(QRectF(0, 0, px, 1e6), Qt::TextWordWrap, text).height() * 25.4 / 1200;
    }

private:
    QImage m_image;
    std::optional<QFontMetricsF> m_metrics;
};

} // namespace

GridPrintLayout::GridPrintLayout(GridPrintDescription d) : m_d(std::move(d)) {
    m_pageLayout = QPageLayout(m_d.pageSize, m_d.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                               QMarginsF(), QPageLayout::Millimeter);
    m_pageLayout.setMinimumMargins(QMarginsF());
    m_pageLayout.setMargins(m_d.marginsMm);
    const QRectF paint = m_pageLayout.paintRect(QPageLayout::Millimeter);
    const int columns = int(m_d.columns.size());

    // Column widths: measured or as on screen (96 pixels per inch), then narrowed to the page.
    const auto measure = [&](const QFont& bodyFont) {
        QFont boldFont = bodyFont;
        boldFont.setBold(true);
        const MmMetrics cells(bodyFont), heads(boldFont);
        QVector<double> widths(columns);
        for (int c = 0; c < columns; ++c) {
            if (m_d.optimalWidths) {
                double w = heads.width(m_d.columns[c].title);
                for (int r = 0; r < m_d.rowCount; ++r)
                    w = std::max(w, cells.width(m_d.cellText ? m_d.cellText(r, c) : QString()));
                for (const QStringList& f : m_d.footerRows)
                    if (c < f.size())
                        w = std::max(w, cells.width(f[c]));
                widths[c] = w + 2 * kPadding + 0.5;
            } else {
                widths[c] = std::max(0.0, m_d.columns[c].width) * 25.4 / 96;
            }
        }
        return widths;
    };
    const auto sum = [](const QVector<double>& widths) {
        double total = 0;
        for (double w : widths)
            total += w;
        return total;
    };
    m_widths = measure(m_d.bodyFont);
    double total = sum(m_widths);
    // Shrinking: a smaller font until the measured table fits (the padding does not shrink with
    // it, hence a few rounds), down to a size that can still be read.
    constexpr double kSmallestPoints = 4.0;
    for (int round = 0; m_d.shrinkToFit && m_d.optimalWidths && total > paint.width() && round < 6; ++round) {
        const double size = m_d.bodyFont.pointSizeF();
        if (size <= kSmallestPoints)
            break;
        m_d.bodyFont.setPointSizeF(std::max(kSmallestPoints, size * paint.width() / total * 0.98));
        m_widths = measure(m_d.bodyFont);
        total = sum(m_widths);
    }
    if (total > paint.width() && total > 0)
        for (double& w : m_widths)
            w *= paint.width() / total;

    QFont titleFont = m_d.bodyFont;
    titleFont.setBold(true);
    const MmMetrics body(m_d.bodyFont), titles(titleFont), heading(m_d.headingFont);

    m_rowHeight = body.lineHeight() + 1.0;
    m_titleHeight = titles.lineHeight() + 1.0;
    for (int c = 0; c < columns; ++c)
        m_titleHeight =
            std::max(m_titleHeight, titles.height(m_d.columns[c].title, m_widths[c] - 2 * kPadding) + 1.0);
    m_headingHeight = m_d.heading.isEmpty() ? 0 : heading.height(m_d.heading, paint.width()) + 3.0;
    m_pageNumberHeight = body.lineHeight() + 2.0;

    const double free = paint.height() - m_pageNumberHeight - m_titleHeight;
    m_firstPageRows = std::max(1, int(std::floor((free - m_headingHeight + 1e-6) / m_rowHeight)));
    m_otherPageRows = std::max(1, int(std::floor((free + 1e-6) / m_rowHeight)));
    const int rows = m_d.rowCount;
    m_pageCount =
        rows <= m_firstPageRows ? 1 : 1 + (rows - m_firstPageRows + m_otherPageRows - 1) / m_otherPageRows;
    // Footer lines go under the last row; when they do not fit there, on a page of their own.
    const int footers = int(m_d.footerRows.size());
    const int lastPageRows = rowsOn(m_pageCount - 1);
    const int capacity = m_pageCount == 1 ? m_firstPageRows : m_otherPageRows;
    if (footers > 0 && lastPageRows + footers > capacity) {
        m_footerOwnPage = true;
        ++m_pageCount;
    }
}

int GridPrintLayout::firstRowOf(int page) const {
    return page == 0 ? 0 : m_firstPageRows + (page - 1) * m_otherPageRows;
}

int GridPrintLayout::rowsOn(int page) const {
    const int first = firstRowOf(page);
    const int capacity = page == 0 ? m_firstPageRows : m_otherPageRows;
    return std::clamp(m_d.rowCount - first, 0, capacity);
}

DisplayItem GridPrintLayout::cell(const QRectF& rect, const QString& text, const QFont& font,
                                  Qt::Alignment alignment) const {
    DisplayItem d;
    d.kind = DisplayItem::Kind::Text;
    d.rect = rect;
    d.textRect = rect.adjusted(kPadding, 0, -kPadding, 0);
    d.text = text;
    d.font = font;
    d.flags = int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    d.elide = true;
    d.frameSides = FrameAll;
    d.penWidth = 0.15;
    return d;
}

PageDisplayList GridPrintLayout::page(int index) const {
    PageDisplayList page;
    page.pageSizeMm = m_pageLayout.fullRect(QPageLayout::Millimeter).size();
    if (index < 0 || index >= m_pageCount)
        return page;
    const QRectF paint = m_pageLayout.paintRect(QPageLayout::Millimeter);
    double y = paint.top();
    if (index == 0 && m_headingHeight > 0) {
        DisplayItem h;
        h.kind = DisplayItem::Kind::Text;
        h.rect = QRectF(paint.left(), y, paint.width(), m_headingHeight - 3.0);
        h.text = m_d.heading;
        h.font = m_d.headingFont;
        h.flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        page.items.append(h);
        y += m_headingHeight;
    }
    QFont titleFont = m_d.bodyFont;
    titleFont.setBold(true);
    const int columns = int(m_d.columns.size());
    double x = paint.left();
    for (int c = 0; c < columns; ++c) {
        DisplayItem t =
            cell(QRectF(x, y, m_widths[c], m_titleHeight), m_d.columns[c].title, titleFont, Qt::AlignHCenter);
        t.elide = false;
        t.flags |= Qt::TextWordWrap;
        // The band's height is measured at a printer's resolution. On a coarse device (the preview
        // at whole-page zoom) glyphs and line spacing round up and a word may no longer fit its
        // line: there the title is drawn smaller until it fits the band, never into the first row.
        t.minFontSize = kSmallestTitlePoints;
        t.fill = QColor(235, 235, 235);
        page.items.append(t);
        x += m_widths[c];
    }
    y += m_titleHeight;

    const bool footerPage = m_footerOwnPage && index == m_pageCount - 1;
    const int first = footerPage ? m_d.rowCount : firstRowOf(index);
    const int count = footerPage ? 0 : rowsOn(index);
    for (int r = first; r < first + count; ++r) {
        x = paint.left();
        for (int c = 0; c < columns; ++c) {
            const QString text = m_d.cellText ? m_d.cellText(r, c) : QString();
            page.items.append(
                cell(QRectF(x, y, m_widths[c], m_rowHeight), text, m_d.bodyFont, m_d.columns[c].alignment));
            x += m_widths[c];
        }
        y += m_rowHeight;
    }
    if (index == m_pageCount - 1) {
        QFont footerFont = m_d.bodyFont;
        footerFont.setBold(true);
        for (const QStringList& f : m_d.footerRows) {
            x = paint.left();
            for (int c = 0; c < columns; ++c) {
                page.items.append(cell(QRectF(x, y, m_widths[c], m_rowHeight),
                                       c < f.size() ? f[c] : QString(), footerFont,
                                       m_d.columns[c].alignment));
                x += m_widths[c];
            }
            y += m_rowHeight;
        }
    }
    DisplayItem number;
    number.kind = DisplayItem::Kind::Text;
    number.rect = QRectF(paint.left(), paint.bottom() - m_pageNumberHeight + 2.0, paint.width(),
                         m_pageNumberHeight - 2.0);
    number.text = QStringLiteral("Страница %1 из %2").arg(index + 1).arg(m_pageCount);
    number.font = m_d.bodyFont;
    number.flags = Qt::AlignRight | Qt::AlignBottom;
    page.items.append(number);
    return page;
}

} // namespace report
