// Table printing of grids.
#include "platform/report/grid_print_layout.h"

#include "platform/report/text_wrap.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <cmath>

namespace report {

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

namespace {

constexpr double kPadding = 1.0; // mm between a cell's frame and its text
constexpr double kSmallestTitlePoints = 3.0;

// The text of a cell split into what a line may be broken between.
QStringList wordsOf(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

constexpr double kNarrowestWrapMm = 15.0;   // a wrapped column is not made narrower than this
constexpr double kLongestUnbrokenMm = 60.0; // a longer word of a wrapped column is broken
constexpr double kSlackMm = 0.5;            // beside the padding, for coarser devices
constexpr double kShrinkFloorPoints = 7.0;  // shrinking to save wrapping stops here
constexpr double kSmallestPoints = 7.0;     // nor does a table that cannot fit: it is turned
constexpr double kFitsOnOneLine = 0.97;     // measured narrower: a device may draw a little wider

} // namespace

GridPrintLayout::GridPrintLayout(GridPrintDescription d) : m_d(std::move(d)) {
    m_pageLayout = QPageLayout(m_d.pageSize, m_d.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                               QMarginsF(), QPageLayout::Millimeter);
    m_pageLayout.setMinimumMargins(QMarginsF());
    m_pageLayout.setMargins(m_d.marginsMm);
    QRectF paint = m_pageLayout.paintRect(QPageLayout::Millimeter);
    const int columns = int(m_d.columns.size());
    const QFont asked = m_d.bodyFont;
    if (!fitColumns(paint.width()) && !m_d.landscape) {
        // Too wide for an upright page even in the smallest font that reads well (amounts whole,
        // names wrapped): the page is turned rather than the print made smaller.
        m_d.landscape = true;
        m_d.bodyFont = asked;
        m_pageLayout.setOrientation(QPageLayout::Landscape);
        paint = m_pageLayout.paintRect(QPageLayout::Millimeter);
        fitColumns(paint.width());
    }

    QFont titleFont = m_d.bodyFont;
    titleFont.setBold(true);
    const MmMetrics body(m_d.bodyFont), titles(titleFont), heading(m_d.headingFont);
    m_titleHeight = titles.lineHeight() + 1.0;
    for (int c = 0; c < columns; ++c)
        m_titleHeight =
            std::max(m_titleHeight, titles.height(m_d.columns[c].title, m_widths[c] - 2 * kPadding) + 1.0);
    m_headingHeight = m_d.heading.isEmpty() ? 0 : heading.height(m_d.heading, paint.width()) + 3.0;
    m_pageNumberHeight = body.lineHeight() + 2.0;

    m_rowHeights.resize(m_d.rowCount);
    QStringList texts;
    for (int r = 0; r < m_d.rowCount; ++r) {
        texts.clear();
        for (int c = 0; c < columns; ++c)
            texts << cellText(r, c);
        m_rowHeights[r] = rowHeight(texts, m_d.bodyFont, body);
    }
    QFont footerFont = m_d.bodyFont;
    footerFont.setBold(true);
    const MmMetrics footers(footerFont);
    for (const QStringList& f : m_d.footerRows)
        m_footerHeights << rowHeight(f, footerFont, footers);

    const double free = paint.height() - m_pageNumberHeight - m_titleHeight;
    paginate(free - m_headingHeight, free);
}

bool GridPrintLayout::wraps(int column) const {
    const Qt::Alignment a = m_d.columns[column].alignment & Qt::AlignHorizontal_Mask;
    return a == Qt::AlignLeft || a == Qt::Alignment();
}

QString GridPrintLayout::cellText(int row, int column) const {
    QString text = m_d.cellText ? m_d.cellText(row, column) : QString();
    if (!wraps(column))
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    return text;
}

QVector<GridPrintLayout::TextExtents> GridPrintLayout::measureColumns(const QFont& bodyFont) const {
    QFont boldFont = bodyFont;
    boldFont.setBold(true);
    const MmMetrics cells(bodyFont), heads(boldFont);
    const int columns = int(m_d.columns.size());
    QVector<TextExtents> extents(columns);
    for (int c = 0; c < columns; ++c) {
        const bool wrapping = wraps(c);
        TextExtents& e = extents[c];
        const auto take = [&](const QString& text, const MmMetrics& metrics) {
            double widest = 0;
            for (const QString& l : text.split(QLatin1Char('\n')))
                widest = std::max(widest, metrics.width(l));
            e.line = std::max(e.line, widest);
            // A word is never wider than its line: only a line wider than the widest word so far
            // can hold a wider one.
            if (wrapping && widest > e.word)
                for (const QString& w : wordsOf(text))
                    e.word = std::max(e.word, metrics.width(w));
        };
        for (int r = 0; r < m_d.rowCount; ++r)
            take(cellText(r, c), cells);
        for (const QStringList& f : m_d.footerRows)
            if (c < f.size())
                take(wrapping ? f[c] : QString(f[c]).replace(QLatin1Char('\n'), QLatin1Char(' ')), heads);
        for (const QString& w : wordsOf(m_d.columns[c].title))
            e.titleWord = std::max(e.titleWord, heads.width(w));
        e.title = heads.width(m_d.columns[c].title);
    }
    return extents;
}

QVector<GridPrintLayout::ColumnNeeds> GridPrintLayout::needsOf(const QVector<TextExtents>& extents,
                                                               double scale) const {
    QVector<ColumnNeeds> needs(extents.size());
    const double pad = 2 * kPadding + kSlackMm; // the padding does not scale with the font
    for (int c = 0; c < extents.size(); ++c) {
        const TextExtents& e = extents[c];
        const double whole = e.line * scale + pad;
        double minimum = whole;
        if (wraps(c))
            minimum = std::min(
                whole, std::max(kNarrowestWrapMm, std::min(e.word * scale + pad, kLongestUnbrokenMm)));
        minimum = std::max(minimum, e.titleWord * scale + pad);
        const double wanted = m_d.optimalWidths ? std::max(whole, e.title * scale + pad)
                                                : std::max(0.0, m_d.columns[c].width) * 25.4 / 96;
        needs[c] = ColumnNeeds{std::max(wanted, minimum), minimum, whole};
    }
    return needs;
}

bool GridPrintLayout::fitColumns(double pageWidth) {
    const auto total = [](const QVector<ColumnNeeds>& needs, bool wanted) {
        double t = 0;
        for (const ColumnNeeds& n : needs)
            t += wanted ? n.wanted : n.minimum;
        return t;
    };
    // Every cell is measured once in the font asked for; a smaller font is first judged by
    // scaling those widths (text widths follow the size), then measured again to be sure.
    QVector<TextExtents> measured = measureColumns(m_d.bodyFont);
    double measuredAt = m_d.bodyFont.pointSizeF();
    const auto smallerSize = [&](double size) {
        const double scale = size / measuredAt;
        QVector<ColumnNeeds> needs = needsOf(measured, scale);
        // Asked to shrink rather than wrap: a smaller font until the widest texts fit on one line,
        // but not below a size that reads well (the padding does not shrink, hence a few rounds).
        for (int round = 0; m_d.shrinkToFit && m_d.optimalWidths && round < 6; ++round) {
            const double wanted = total(needs, true);
            if (wanted <= pageWidth || size <= kShrinkFloorPoints)
                break;
            size = std::max(kShrinkFloorPoints, size * pageWidth / wanted * 0.98);
            needs = needsOf(measured, size / measuredAt);
        }
        // Amounts whole and names wrapped still wider than the page: smaller, as far as needed.
        for (int round = 0; round < 8; ++round) {
            const double minimum = total(needs, false);
            if (minimum <= pageWidth || size <= kSmallestPoints)
                break;
            size = std::max(kSmallestPoints, size * pageWidth / minimum * 0.98);
            needs = needsOf(measured, size / measuredAt);
        }
        return size;
    };
    QVector<ColumnNeeds> needs = needsOf(measured, 1.0);
    for (int pass = 0; pass < 3; ++pass) {
        const double size = smallerSize(m_d.bodyFont.pointSizeF());
        if (size >= m_d.bodyFont.pointSizeF())
            break;
        m_d.bodyFont.setPointSizeF(size);
        measured = measureColumns(m_d.bodyFont);
        measuredAt = size;
        needs = needsOf(measured, 1.0);
    }
    const int columns = int(needs.size());
    m_widths.resize(columns);
    const double wanted = total(needs, true), minimum = total(needs, false);
    if (wanted <= pageWidth || wanted <= 0) {
        // Room the page has to spare goes to the wrapped columns whose texts need more, so that
        // fewer of their lines break.
        double lacking = 0;
        for (int c = 0; c < columns; ++c) {
            m_widths[c] = needs[c].wanted;
            if (wraps(c))
                lacking += std::max(0.0, needs[c].whole - needs[c].wanted);
        }
        const double share = lacking > 0 ? std::min(1.0, (pageWidth - wanted) / lacking) : 0;
        for (int c = 0; c < columns; ++c)
            if (wraps(c))
                m_widths[c] += std::max(0.0, needs[c].whole - needs[c].wanted) * share;
    } else if (minimum <= pageWidth) {
        // The room left after every minimum goes to the columns that wanted more, as they wanted it.
        const double share = (pageWidth - minimum) / (wanted - minimum);
        for (int c = 0; c < columns; ++c)
            m_widths[c] = needs[c].minimum + (needs[c].wanted - needs[c].minimum) * share;
    } else {
        // Even the smallest font does not fit: narrowed to the page as the last resort.
        for (int c = 0; c < columns; ++c)
            m_widths[c] = needs[c].minimum * pageWidth / minimum;
        return false;
    }
    return true;
}

double GridPrintLayout::rowHeight(const QStringList& texts, const QFont& font,
                                  const MmMetrics& metrics) const {
    double height = metrics.lineHeight();
    for (int c = 0; c < texts.size() && c < m_widths.size(); ++c) {
        if (!wraps(c) || texts[c].isEmpty())
            continue;
        const double room = m_widths[c] - 2 * kPadding;
        if (!texts[c].contains(QLatin1Char('\n')) && metrics.width(texts[c]) <= room * kFitsOnOneLine)
            continue;
        height = std::max(height, wrappedHeightMm(texts[c], font, room, Qt::TextWordWrap));
    }
    return height + 1.0;
}

void GridPrintLayout::paginate(double firstPage, double otherPages) {
    // Rows go onto a page while they fit; a row taller than a whole page gets a page of its own.
    m_pageStarts = {0};
    double y = 0, room = firstPage;
    for (int r = 0; r < m_d.rowCount; ++r) {
        if (y + m_rowHeights[r] > room + 1e-6 && r > m_pageStarts.last()) {
            m_pageStarts << r;
            y = 0;
            room = otherPages;
        }
        y += m_rowHeights[r];
    }
    m_pageCount = int(m_pageStarts.size());
    // Footer lines go under the last row; when they do not fit there, on a page of their own.
    double footers = 0;
    for (double h : m_footerHeights)
        footers += h;
    if (!m_footerHeights.isEmpty() && y + footers > room + 1e-6 && m_d.rowCount > 0) {
        m_footerOwnPage = true;
        ++m_pageCount;
    }
}

int GridPrintLayout::firstRowOf(int page) const {
    return page < m_pageStarts.size() ? m_pageStarts[page] : m_d.rowCount;
}

int GridPrintLayout::rowsOn(int page) const {
    if (page >= m_pageStarts.size())
        return 0;
    return (page + 1 < m_pageStarts.size() ? m_pageStarts[page + 1] : m_d.rowCount) - m_pageStarts[page];
}

DisplayItem GridPrintLayout::cell(const QRectF& rect, const QString& text, const QFont& font,
                                  int column) const {
    DisplayItem d;
    d.kind = DisplayItem::Kind::Text;
    d.rect = rect;
    d.textRect = rect.adjusted(kPadding, 0, -kPadding, 0);
    d.text = text;
    d.font = font;
    d.flags = int(m_d.columns[column].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    if (wraps(column))
        d.flags |= Qt::TextWordWrap;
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
        DisplayItem t = cell(QRectF(x, y, m_widths[c], m_titleHeight), m_d.columns[c].title, titleFont, c);
        t.flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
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
            page.items.append(
                cell(QRectF(x, y, m_widths[c], m_rowHeights[r]), cellText(r, c), m_d.bodyFont, c));
            x += m_widths[c];
        }
        y += m_rowHeights[r];
    }
    if (index == m_pageCount - 1) {
        QFont footerFont = m_d.bodyFont;
        footerFont.setBold(true);
        for (int i = 0; i < m_d.footerRows.size(); ++i) {
            const QStringList& f = m_d.footerRows[i];
            x = paint.left();
            for (int c = 0; c < columns; ++c) {
                QString text = c < f.size() ? f[c] : QString();
                if (!wraps(c))
                    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                page.items.append(cell(QRectF(x, y, m_widths[c], m_footerHeights[i]), text, footerFont, c));
                x += m_widths[c];
            }
            y += m_footerHeights[i];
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
