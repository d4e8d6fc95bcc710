// A text box: literal text and expressions, font, alignment, word wrap, frame and background.
#pragma once

#include "platform/report/report_item.h"
#include "platform/report/text_template.h"

namespace report {

// <text x y w h font="Arial" size="8" bold="1" italic="0" underline="0" align="left|center|right|justify"
//       valign="top|center|bottom" wrap="1" frame="ltrb|all" frameWidth="0.2" fill="#eee" color="black"
//       format="0,00" padding="0.5" grow="1" minSize="6">Лицевой счет: [frxDBDataset1."id_abonenta"]</text>
// grow="1" wraps the text and makes the box as tall as its lines need (never shorter than h); the
// band grows with it and moves what lies below it down. minSize keeps the box and shrinks the font
// instead, for a layout whose size is fixed.
class TextItem : public ReportItem {
public:
    bool read(const ItemElement& element, QString* error) override;
    void layout(const LayoutContext& context, PageDisplayList& page) const override;
    bool grows() const override { return m_grow; }

private:
    std::optional<TextTemplate> m_text;
    QFont m_font;
    int m_flags = 0;
    int m_frame = 0;
    double m_frameWidth = 0.2;
    double m_padding = 0.5;
    bool m_grow = false;
    double m_minSize = 0; // "minSize": shrink to fit down to this size; 0 keeps the size
    QColor m_color = Qt::black;
    QColor m_fill;
    ValueFormat m_format;
};

} // namespace report
