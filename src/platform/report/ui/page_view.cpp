// The page view of the print preview.
#include "platform/report/ui/page_view.h"

#include "platform/report/page_painter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace report::ui {

// Scrolling emits currentPageChanged only when the page index actually changes, not on every step
// of the scroll bar.
PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        const int page = currentPage();
        if (page != m_lastReportedPage) {
            m_lastReportedPage = page;
            emit currentPageChanged(page);
        }
    });
}

// A new source drops every cached image and resets the last reported page, so the next scroll
// reports the page even when its index is unchanged.
void PageView::setSource(std::shared_ptr<const PageSource> source) {
    m_source = std::move(source);
    m_cache.clear();
    m_lastReportedPage = -1;
    updateScrollBars();
    // The scroll range is recomputed first, so the view returns to the top within the new range.
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

QSizeF PageView::pageSizePx() const {
    if (!m_source)
        return QSizeF();
    const QSizeF mm = m_source->pageLayout().fullRect(QPageLayout::Millimeter).size();
    // Pixels per mm at the current zoom. For example, at 96 dpi and zoom 1 that is 3.78, so a 210
    // mm wide page is about 794 px.
    const double s = logicalDpiX() / 25.4 * m_zoom;
    return QSizeF(mm.width() * s, mm.height() * s);
}

void PageView::setZoom(double zoom) {
    // Zoom stays between 0.1 and 8. The page at the top before the change is scrolled back into
    // place once the scroll range is recomputed.
    zoom = std::clamp(zoom, 0.1, 8.0);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    const int page = currentPage();
    m_zoom = zoom;
    updateScrollBars();
    goToPage(page);
    viewport()->update();
}

double PageView::fitWidthZoom() const {
    if (!m_source)
        return 1.0;
    const QSizeF mm = m_source->pageLayout().fullRect(QPageLayout::Millimeter).size();
    // The room is the viewport width less a gap on each side, divided by the page width in pixels
    // at zoom 1.
    return (viewport()->width() - 2.0 * kGap) / (mm.width() * logicalDpiX() / 25.4);
}

double PageView::fitPageZoom() const {
    if (!m_source)
        return 1.0;
    const QSizeF mm = m_source->pageLayout().fullRect(QPageLayout::Millimeter).size();
    const double s = logicalDpiX() / 25.4;
    return std::min((viewport()->width() - 2.0 * kGap) / (mm.width() * s),
                    (viewport()->height() - 2.0 * kGap) / (mm.height() * s));
}

void PageView::updateScrollBars() {
    const QSizeF page = pageSizePx();
    // The total height is one stride (page plus gap) per page plus a leading gap. For example,
    // three pages of 1123 px give 3 × 1135 + 12 = 3417 px.
    const double total = pageCount() * pageStride() + kGap;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(total)) - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(
        0, std::max(0, int(std::ceil(page.width() + 2 * kGap)) - viewport()->width()));
}

int PageView::currentPage() const {
    if (!pageCount())
        return 0;
    // A page counts as current once its top is within a third of a stride of the viewport top.
    // With a stride of 1135, a scroll value of 800 already gives page 1.
    return std::clamp(int((verticalScrollBar()->value() + pageStride() / 3) / pageStride()), 0,
                      pageCount() - 1);
}

void PageView::goToPage(int index) {
    if (!pageCount())
        return;
    index = std::clamp(index, 0, pageCount() - 1);
    verticalScrollBar()->setValue(int(index * pageStride()));
}

const QImage& PageView::pageImage(int index) {
    for (int i = 0; i < m_cache.size(); ++i) {
        // A hit must match both the page and the zoom. It moves to the front, so the images used
        // least recently are the ones dropped.
        if (m_cache[i].page == index && qFuzzyCompare(m_cache[i].zoom, m_zoom)) {
            if (i > 0)
                m_cache.move(i, 0);
            return m_cache.first().image;
        }
    }
    ++m_rendered;
    m_cache.prepend(
        Cached{index, m_zoom, PagePainter::renderImage(*m_source, index, logicalDpiX() * m_zoom)});
    while (m_cache.size() > kCacheSize)
        m_cache.removeLast();
    return m_cache.first().image;
}

void PageView::paintEvent(QPaintEvent*) {
    if (!m_source || !pageCount())
        return;
    QPainter painter(viewport());
    const QSizeF page = pageSizePx();
    const double stride = pageStride();
    const int top = verticalScrollBar()->value();
    // A page narrower than the viewport is centered; a wider one starts one gap from the left edge
    // and moves with the horizontal scroll.
    const double x =
        std::max(double(kGap), (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    // Drawing starts at the first page that can reach into the viewport and stops at the first
    // whose top lies below it, so only visible pages are rendered.
    const int first = std::max(0, int((top - kGap) / stride));
    for (int i = first; i < pageCount(); ++i) {
        const double y = kGap + i * stride - top;
        if (y > viewport()->height())
            break;
        const QRectF target(x, y, page.width(), page.height());
        // The shadow is drawn 3 px down and right first, so the page image leaves only its right
        // and bottom edges showing.
        painter.fillRect(target.translated(3, 3), QColor(0, 0, 0, 80));
        painter.drawImage(target.topLeft(), pageImage(i));
    }
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The page step and scroll range both depend on the viewport size, so they are recomputed on
    // every resize.
    updateScrollBars();
}

} // namespace report::ui
