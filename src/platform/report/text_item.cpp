// Text boxes of a template.
#include "platform/report/text_item.h"

#include "platform/report/text_wrap.h"

namespace report {

// Geometry, font, alignment, wrap, frame, colors and format are read first, and the text template
// is not parsed if any of them left an error. The template is parsed last, and its message becomes
// the error when it fails.
bool TextItem::read(const ItemElement& e, QString* error) {
    if (!readGeometry(e, error))
        return false;
    m_font = QFont(e.string(QStringLiteral("font"), QStringLiteral("Arial")));
    m_font.setPointSizeF(e.number(QStringLiteral("size"), 8, error));
    m_font.setBold(e.flag(QStringLiteral("bold"), false, error));
    m_font.setItalic(e.flag(QStringLiteral("italic"), false, error));
    m_font.setUnderline(e.flag(QStringLiteral("underline"), false, error));
    const QString align = e.string(QStringLiteral("align"), QStringLiteral("left"));
    const QString valign = e.string(QStringLiteral("valign"), QStringLiteral("top"));
    // -1 marks an unknown alignment word so it can be reported below. std::max then turns it into
    // 0, leaving that axis at Qt's default.
    int h = -1, v = -1;
    if (align == QLatin1String("left"))
        h = Qt::AlignLeft;
    else if (align == QLatin1String("center"))
        h = Qt::AlignHCenter;
    else if (align == QLatin1String("right"))
        h = Qt::AlignRight;
    else if (align == QLatin1String("justify"))
        h = Qt::AlignJustify;
    if (valign == QLatin1String("top"))
        v = Qt::AlignTop;
    else if (valign == QLatin1String("center"))
        v = Qt::AlignVCenter;
    else if (valign == QLatin1String("bottom"))
        v = Qt::AlignBottom;
    // Only one unknown word is named, horizontal before vertical. It is named only if no earlier
    // attribute has set an error.
    if ((h < 0 || v < 0) && error && error->isEmpty())
        *error = QStringLiteral("неизвестное выравнивание \"%1\"").arg(h < 0 ? align : valign);
    m_flags = std::max(h, 0) | std::max(v, 0);
    m_grow = e.flag(QStringLiteral("grow"), false, error);
    // wrap defaults to the grow value, and grow forces word wrap even with wrap="0", so a growing
    // box always wraps.
    if (e.flag(QStringLiteral("wrap"), m_grow, error) || m_grow)
        m_flags |= Qt::TextWordWrap;
    m_frame = parseFrameSides(e.string(QStringLiteral("frame")));
    // parseFrameSides gives a negative value for a bad attribute; layout draws such a value as no
    // frame.
    if (m_frame < 0 && error && error->isEmpty())
        *error = QStringLiteral("атрибут frame: ожидаются буквы l, t, r, b или all");
    m_frameWidth = e.number(QStringLiteral("frameWidth"), 0.2, error);
    m_padding = e.number(QStringLiteral("padding"), 0.5, error);
    m_minSize = e.number(QStringLiteral("minSize"), 0, error);
    m_color = e.color(QStringLiteral("color"), Qt::black, error);
    m_fill = e.color(QStringLiteral("fill"), QColor(), error);
    m_format = ValueFormat::parse(e.string(QStringLiteral("format")));
    if (error && !error->isEmpty())
        return false;
    QString textError;
    m_text = TextTemplate::parse(e.text, &textError);
    if (!m_text) {
        if (error)
            *error = textError;
        return false;
    }
    return true;
}

void TextItem::layout(const LayoutContext& context, PageDisplayList& page) const {
    DisplayItem d;
    d.kind = DisplayItem::Kind::Text;
    d.rect = placed(context);
    // The item's own format is passed as the fallback for expressions that carry none.
    d.text = m_text->evaluate(context.eval, m_format);
    d.font = m_font;
    d.flags = m_flags;
    d.color = m_color;
    d.fill = m_fill;
    d.frameSides = m_frame < 0 ? 0 : m_frame;
    d.penWidth = m_frameWidth;
    d.minFontSize = m_minSize;
    // Keep the text off the frame lines; the frame and background stay on the box itself.
    if (m_padding > 0)
        d.textRect = d.rect.adjusted(m_padding, 0, -m_padding, 0);
    // With no text, no frame and no fill there is nothing to draw, so the item is not added to the
    // page at all.
    if (d.text.isEmpty() && d.frameSides == 0 && !m_fill.isValid())
        return;
    // The wrapped height is measured at the width the text really gets. The box only ever grows,
    // so it is never shorter than the template's height, and the text rect is stretched to the
    // same height.
    if (m_grow && !d.text.isEmpty()) {
        const double width = (d.textRect.isEmpty() ? d.rect : d.textRect).width();
        const double need = wrappedHeightMm(d.text, m_font, width, m_flags);
        if (need > d.rect.height()) {
            d.rect.setHeight(need);
            if (!d.textRect.isEmpty())
                d.textRect.setHeight(need);
        }
    }
    page.items.append(std::move(d));
}

} // namespace report
