// A warning line of a window that is read on any window colour.
#include "platform/ui/warning_label.h"

#include <QLabel>
#include <QPalette>

namespace ui {

void showAsWarning(QLabel* label) {
    if (!label)
        return;
    // Roles set on the label itself are not replaced by the window's colour, which a window
    // passes on only to what takes its palette from it.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xd6));
    palette.setColor(QPalette::WindowText, QColor(0x8b, 0x00, 0x00));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->setFrameShape(QFrame::Box);
    label->setMargin(4);
}

} // namespace ui
