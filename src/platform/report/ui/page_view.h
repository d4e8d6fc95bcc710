// Scrolling view of a report's pages that draws only the visible ones and keeps a few in a cache.
#pragma once

#include "platform/report/page_source.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <memory>

namespace report::ui {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    void setSource(std::shared_ptr<const PageSource> source);
    // 1.0 shows the page at its real size on the screen.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // Zoom at which a page fills the width, or the whole page fits, of the viewport.
    double fitWidthZoom() const;
    double fitPageZoom() const;

    int pageCount() const { return m_source ? m_source->pageCount() : 0; }
    // The page at the top of the viewport (0-based).
    int currentPage() const;
    void goToPage(int index);

    // Pages laid out and drawn so far, and how many images the cache holds (for tests).
    int renderedCount() const { return m_rendered; }
    int cachedCount() const { return int(m_cache.size()); }
    static constexpr int kCacheSize = 6;

signals:
    void currentPageChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSizeF pageSizePx() const;
    double pageStride() const { return pageSizePx().height() + kGap; }
    void updateScrollBars();
    const QImage& pageImage(int index);

    static constexpr int kGap = 12;
    std::shared_ptr<const PageSource> m_source;
    double m_zoom = 1.0;
    struct Cached {
        int page;
        double zoom;
        QImage image;
    };
    QList<Cached> m_cache; // most recently used first
    int m_rendered = 0;
    int m_lastReportedPage = -1;
};

} // namespace report::ui
