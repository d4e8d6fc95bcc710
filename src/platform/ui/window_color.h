// Workstation colour numbers (0x00BBGGRR, negative for system colours) and painting windows with them.
#pragma once

#include <QColor>
#include <QList>

class QWidget;

namespace ui {

// The colour of dat.ini's "Edits"/"Edit2" is a number in the Windows colour numbering: the low
// three bytes are red, green and blue (255 is pure red, 0xFF0000 pure blue); numbers with the
// top bit set (0x8000000F, negative as a signed int) name a system colour, mapped here to the
// matching role of the application's palette.
class WindowColor {
public:
    // An invalid QColor for "no colour"/"default" (clNone, clDefault), which leaves a window as designed.
    static QColor fromNumber(int number);
    // The number of an RGB colour (as the settings dialog stores a colour chosen in the palette).
    static int toNumber(const QColor& color);

    // Gives the colour to the window or panel as its background (its children inherit it where
    // they draw the window background, as labels and check boxes do). An invalid colour does nothing.
    static void apply(QWidget* widget, const QColor& color);
    static void applyToAll(const QList<QWidget*>& widgets, const QColor& color);
};

} // namespace ui
