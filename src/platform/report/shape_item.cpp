// Lines and rectangles of a template.
#include "platform/report/shape_item.h"

namespace report {

// A "line" tag takes its end points straight from x1, y1, x2 and y2, each defaulting to 0. Any
// other tag reads the common box geometry and returns false at once if that fails. The style check
// writes its message only when no earlier attribute has already set one.
bool ShapeItem::read(const ItemElement& e, QString* error) {
    m_isLine = e.tag == QLatin1String("line");
    if (m_isLine) {
        m_line = QLineF(e.number(QStringLiteral("x1"), 0, error), e.number(QStringLiteral("y1"), 0, error),
                        e.number(QStringLiteral("x2"), 0, error), e.number(QStringLiteral("y2"), 0, error));
        // The box of a line is the rectangle spanned by its end points, normalized so the width
        // and height are never negative. For example, (50,10)-(20,10) gives x 20, width 30 and
        // height 0.
        m_geometry = QRectF(m_line.p1(), m_line.p2()).normalized();
    } else if (!readGeometry(e, error)) {
        return false;
    }
    m_width = e.number(QStringLiteral("width"), 0.2, error);
    const QString style = e.string(QStringLiteral("style"), QStringLiteral("solid"));
    if (style == QLatin1String("solid"))
        m_style = Qt::SolidLine;
    else if (style == QLatin1String("dash"))
        m_style = Qt::DashLine;
    else if (style == QLatin1String("dot"))
        m_style = Qt::DotLine;
    else if (error && error->isEmpty())
        *error = QStringLiteral("неизвестный стиль линии \"%1\"").arg(style);
    m_color = e.color(QStringLiteral("color"), Qt::black, error);
    m_fill = e.color(QStringLiteral("fill"), QColor(), error);
    // Success means an empty error, so with a null `error` a line always reads as true, and any
    // other shape as soon as its geometry reads.
    return !error || error->isEmpty();
}

void ShapeItem::layout(const LayoutContext& context, PageDisplayList& page) const {
    DisplayItem d;
    d.penWidth = m_width;
    d.penStyle = m_style;
    d.color = m_color;
    if (m_isLine) {
        d.kind = DisplayItem::Kind::Line;
        // The rect holds the two end points shifted by the band origin as its corners, not
        // normalized, so the direction of the line stays in the display item.
        d.rect = QRectF(m_line.p1() + context.originMm, m_line.p2() + context.originMm);
    } else {
        d.kind = DisplayItem::Kind::Rect;
        d.rect = placed(context);
        d.fill = m_fill;
        // A zero width draws no frame, leaving only the fill.
        d.frameSides = m_width > 0 ? FrameAll : 0;
    }
    page.items.append(std::move(d));
}

} // namespace report
