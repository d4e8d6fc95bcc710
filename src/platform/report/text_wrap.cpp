// Word wrap of report texts.
#include "platform/report/text_wrap.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>

namespace report {

// Newlines become Unicode line separators, which QTextLayout breaks at, so the text's own line
// breaks are kept.
WrappedText::WrappedText(const QString& text, const QFont& font, const QPaintDevice* device, double width,
                         int flags)
    : m_layout(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), font, device), m_flags(flags) {
    // Only the horizontal alignment goes into the text option; the vertical one is applied in
    // draw().
    QTextOption option(Qt::Alignment(flags & Qt::AlignHorizontal_Mask));
    option.setWrapMode((flags & Qt::TextWordWrap) ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                  : QTextOption::NoWrap);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
    m_layout.beginLayout();
    // Lines are stacked from the top, each placed at the height gathered so far, so m_height ends
    // as the sum of the line heights. A negative width is laid out as 0.
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(std::max(0.0, width));
        line.setPosition(QPointF(0, m_height));
        m_height += line.height();
    }
    m_layout.endLayout();
}

void WrappedText::draw(QPainter& painter, const QRectF& box) const {
    double top = box.top();
    // Bottom and center alignment place the top from the full text height. The max below keeps a
    // text taller than the box starting at the box's top, so it runs out downward rather than
    // above the box.
    if (m_flags & Qt::AlignBottom)
        top = box.bottom() - m_height;
    else if (m_flags & Qt::AlignVCenter)
        top = box.top() + (box.height() - m_height) / 2;
    m_layout.draw(&painter, QPointF(box.left(), std::max(top, box.top())));
}

namespace {

// What a text is laid out for; the text and the font are shared, not copied.
struct LayoutKey {
    QString text;
    QFont font;
    double width = 0;
    int flags = 0;
    int dpi = 0;
    // The cheap numeric fields are compared first, and the text and font last.
    bool operator==(const LayoutKey& o) const {
        return width == o.width && flags == o.flags && dpi == o.dpi && text == o.text && font == o.font;
    }
};

size_t qHash(const LayoutKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.text, k.width, k.flags, k.dpi, k.font);
}

// The texts laid out lately. When the newer half is full it becomes the older one, so the texts
// every notice repeats stay while the ones of single notices age out.
template <typename T> class RecentCache {
public:
    // `half` is the size at which an insert turns the newer map into the older one.
    explicit RecentCache(qsizetype half) : m_half(half) {}
    const T* find(const LayoutKey& key) {
        if (const auto it = m_newer.constFind(key); it != m_newer.constEnd())
            return &*it;
        // A hit in the older map is copied into the newer one, so a text still in use survives the
        // next turnover.
        if (const auto it = m_older.constFind(key); it != m_older.constEnd())
            return &*m_newer.insert(key, *it);
        return nullptr;
    }
    const T& insert(const LayoutKey& key, T value) {
        // Turning over drops everything that was in the older map.
        if (m_newer.size() >= m_half) {
            m_older = std::move(m_newer);
            m_newer.clear();
        }
        return *m_newer.insert(key, std::move(value));
    }

private:
    qsizetype m_half;
    QHash<LayoutKey, T> m_newer, m_older;
};

} // namespace

std::shared_ptr<const WrappedText> WrappedText::cached(const QString& text, const QFont& font,
                                                       const QPaintDevice* device, double width, int flags) {
    // Each thread has its own cache, so no lock is needed. 500 entries fill a half.
    thread_local RecentCache<std::shared_ptr<const WrappedText>> cache(500);
    // The device's horizontal logical DPI is part of the key, because the same text breaks
    // differently at another resolution. A null device keys as 0.
    const LayoutKey key{text, font, width, flags, device ? device->logicalDpiX() : 0};
    if (const auto* laid = cache.find(key))
        return *laid;
    // The caller shares ownership, so the layout it gets stays usable after its entry ages out.
    return cache.insert(key, std::make_shared<const WrappedText>(text, font, device, width, flags));
}

double wrappedHeightMm(const QString& text, const QFont& font, double widthMm, int flags) {
    constexpr double kDpi = 600;
    // For example, a 50 mm box is measured at 48.5 mm, about 1146 px at 600 dpi.
    constexpr double kNarrower = 0.97;
    // A 1x1 monochrome image set to 600 dpi serves as a measuring device that needs neither a
    // screen nor a printer.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(qRound(kDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kDpi / 0.0254));
        return image;
    }();
    // Notices repeat most of their texts (the payee, the bank, the banner) on every page.
    thread_local RecentCache<double> measured(1000);
    const LayoutKey key{text, font, widthMm, flags, int(kDpi)};
    if (const double* height = measured.find(key))
        return *height;
    const double pxPerMm = kDpi / 25.4;
    // The pixel height goes back to mm with the same factor. For example, three lines of 100 px
    // give 300 / 23.62, about 12.7 mm.
    return measured.insert(
        key, WrappedText(text, font, &device, widthMm * kNarrower * pxPerMm, flags).height() / pxPerMm);
}

} // namespace report
