// Plain drawing instructions of one laid-out page, in millimetres from the page's top-left corner.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

namespace report {

// One thing to draw. Only the members of its kind are used.
struct DisplayItem {
    enum class Kind { Text, Line, Rect, Image, Bars };
    Kind kind = Kind::Text;
    QRectF rect;        // Text, Rect, Image, Bars: the box; Line: from topLeft to bottomRight
    QString text;       // Text
    QRectF textRect;    // Text: where the text goes inside the box (padding); empty: the box
    QFont font;         // Text
    int flags = 0;      // Text: Qt::Alignment | Qt::TextWordWrap
    bool elide = false; // Text: cut a line that does not fit with an ellipsis
    double minFontSize =
        0; // Text: above 0, the font shrinks (not below this size, points) until the text fits
    QColor color = Qt::black;
    double penWidth = 0.2; // Line, Rect and text frames, in mm
    Qt::PenStyle penStyle = Qt::SolidLine;
    QColor fill;        // Rect, Text: background when valid
    int frameSides = 0; // Text, Rect: bit 1 left, 2 top, 4 right, 8 bottom
    QImage image;       // Image; Bars: the symbol, one pixel per module, filling the box: a QR code drawn
                        // unsmoothed, a linear code (one pixel high) as its bars
};

enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct PageDisplayList {
    QSizeF pageSizeMm;
    QVector<DisplayItem> items;
};

} // namespace report
