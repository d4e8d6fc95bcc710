// Word wrap of report texts, shared by the layout (how tall a growing text is) and the painter.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>

class QPainter;
class QPaintDevice;

namespace report {

// A text broken into lines no wider than a box: at word boundaries, and inside a word only when the
// word alone is wider than the box (a long house letter, an account number), so that nothing runs
// off the right edge. Line breaks in the text are kept. Without Qt::TextWordWrap in the flags the
// text stays on its lines, however wide.
class WrappedText {
public:
    // `width` and the result of height() are in the device's units; `flags` carry the alignment.
    WrappedText(const QString& text, const QFont& font, const QPaintDevice* device, double width, int flags);

    double height() const { return m_height; }
    double naturalWidth() const { return m_layout.boundingRect().width(); }
    // Draws the lines into `box`, placed by the vertical alignment of the flags. Lines that do not fit
    // the box are drawn all the same: a wrapped text is never cut.
    void draw(QPainter& painter, const QRectF& box) const;

    // The text laid out for a device, kept for the next pages: a notice repeats most of its texts
    // (the payee, the bank, the captions) on every page, and laying them out again costs more than
    // drawing them.
    static std::shared_ptr<const WrappedText> cached(const QString& text, const QFont& font,
                                                     const QPaintDevice* device, double width, int flags);

private:
    QTextLayout m_layout;
    double m_height = 0;
    int m_flags = 0;
};

// Height in mm that `text` needs when wrapped into a box `widthMm` wide, measured at print resolution.
// The lines are measured a little narrower than the box, so that a device whose glyphs come out
// slightly wider (a screen with its hinting) breaks them no later than the measurement did.
double wrappedHeightMm(const QString& text, const QFont& font, double widthMm, int flags);

} // namespace report
