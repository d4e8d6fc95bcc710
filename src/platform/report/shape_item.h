// Lines and rectangles of a template.
#pragma once

#include "platform/report/report_item.h"

namespace report {

// <line x1 y1 x2 y2 width="0.2" style="solid|dash|dot" color="black"/>
// <rect x y w h width="0.2" style="solid" color="black" fill="#eeeeee"/>
class ShapeItem : public ReportItem {
public:
    bool read(const ItemElement& element, QString* error) override;
    void layout(const LayoutContext& context, PageDisplayList& page) const override;

private:
    bool m_isLine = false;
    QLineF m_line;
    double m_width = 0.2;
    Qt::PenStyle m_style = Qt::SolidLine;
    QColor m_color = Qt::black;
    QColor m_fill;
};

} // namespace report
