// Word wrap of report texts.
#include "platform/report/text_wrap.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>

namespace report {

WrappedText::WrappedText(const QString& text, const QFont& font, const QPaintDevice* device, double width,
                         int flags)
    : m_layout(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), font, device), m_flags(flags) {
    QTextOption option(Qt::Alignment(flags & Qt::AlignHorizontal_Mask));
    option.setWrapMode((flags & Qt::TextWordWrap) ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                  : QTextOption::NoWrap);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(std::max(0.0, width));
        line.setPosition(QPointF(0, m_height));
        m_height += line.height();
    }
    m_layout.endLayout();
}

void WrappedText::draw(QPainter& painter, const QRectF& box) const {
    double top = box.top();
    if (m_flags & Qt::AlignBottom)
        top = box.bottom() - m_height;
    else if (m_flags & Qt::AlignVCenter)
        top = box.top() + (box.height() - m_height) / 2;
    m_layout.draw(&painter, QPointF(box.left(), std::max(top, box.top())));
}

std::shared_ptr<const WrappedText> WrappedText::cached(const QString& text, const QFont& font,
                                                       const QPaintDevice* device, double width, int flags) {
    thread_local QHash<QString, std::shared_ptr<const WrappedText>> cache;
    const QString key = QString::number(device ? device->logicalDpiX() : 0) + QLatin1Char('|') +
                        QString::number(width) + QLatin1Char('|') + QString::number(flags) +
                        QLatin1Char('|') + font.key() + QLatin1Char('|') + text;
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    if (cache.size() > 500)
        cache.clear();
    auto laid = std::make_shared<const WrappedText>(text, font, device, width, flags);
    cache.insert(key, laid);
    return laid;
}

double wrappedHeightMm(const QString& text, const QFont& font, double widthMm, int flags) {
    constexpr double kDpi = 600;
    constexpr double kNarrower = 0.97;
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(qRound(kDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kDpi / 0.0254));
        return image;
    }();
    // Notices repeat most of their texts (the payee, the bank, the banner) on every page.
    thread_local QHash<QString, double> measured;
    const QString key = font.key() + QLatin1Char('|') + QString::number(widthMm) + QLatin1Char('|') +
                        QString::number(flags) + QLatin1Char('|') + text;
    if (const auto it = measured.constFind(key); it != measured.constEnd())
        return *it;
    if (measured.size() > 1000)
        measured.clear();
    const double pxPerMm = kDpi / 25.4;
    const double height =
        WrappedText(text, font, &device, widthMm * kNarrower * pxPerMm, flags).height() / pxPerMm;
    measured.insert(key, height);
    return height;
}

} // namespace report
