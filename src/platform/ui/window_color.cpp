// Conversion of Windows colour numbers and application of a background colour to widgets.
#include "platform/ui/window_color.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace ui {

namespace {

constexpr quint32 kSystemColorFlag = 0x80000000u;
constexpr quint32 kColorNone = 0x1FFFFFFFu;
constexpr quint32 kColorDefault = 0x20000000u;

// The system colour indexes (COLOR_* of Windows) as roles of our palette.
QColor systemColor(int index) {
    const QPalette p = QApplication::palette();
    switch (index) {
    case 0:  // scroll bar
    case 15: // button face: the usual form background
    case 30: // menu bar
        return p.color(QPalette::Button);
    case 1:  // desktop
    case 4:  // menu
    case 12: // application workspace
        return p.color(QPalette::Window);
    case 2:  // active caption
    case 13: // highlight
    case 27: // gradient of the active caption
    case 29: // menu highlight
        return p.color(QPalette::Highlight);
    case 3: // inactive caption
    case 28:
        return p.color(QPalette::Inactive, QPalette::Highlight);
    case 5: // window: the background of edits and lists
        return p.color(QPalette::Base);
    case 6:  // window frame
    case 21: // dark 3D shadow
        return p.color(QPalette::Shadow);
    case 7: // menu text
    case 9: // caption text
    case 8: // window text
        return p.color(QPalette::WindowText);
    case 10: // active border
    case 11: // inactive border
    case 22: // 3D light
        return p.color(QPalette::Midlight);
    case 14:
        return p.color(QPalette::HighlightedText);
    case 16: // button shadow
        return p.color(QPalette::Dark);
    case 17: // grey text
        return p.color(QPalette::Disabled, QPalette::Text);
    case 18:
        return p.color(QPalette::ButtonText);
    case 19:
        return p.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: // button highlight
        return p.color(QPalette::Light);
    case 23:
        return p.color(QPalette::ToolTipText);
    case 24:
        return p.color(QPalette::ToolTipBase);
    case 26: // hot-tracked item
        return p.color(QPalette::Link);
    default:
        return p.color(QPalette::Window);
    }
}

} // namespace

QColor WindowColor::fromNumber(int number) {
    const quint32 n = quint32(number);
    if (n & kSystemColorFlag)
        return systemColor(int(n & 0xFFu));
    if (n == kColorNone || n == kColorDefault)
        return QColor();
    // The high byte of an RGB number only says how Windows picks a palette entry; the colour is
    // the low three bytes.
    return QColor(int(n & 0xFFu), int((n >> 8) & 0xFFu), int((n >> 16) & 0xFFu));
}

int WindowColor::toNumber(const QColor& color) {
    const QColor c = color.toRgb();
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void WindowColor::apply(QWidget* widget, const QColor& color) {
    if (!widget || !color.isValid())
        return;
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void WindowColor::applyToAll(const QList<QWidget*>& widgets, const QColor& color) {
    for (QWidget* w : widgets)
        apply(w, color);
}

} // namespace ui
