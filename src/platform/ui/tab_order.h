// Tab order of a window given as one list of its controls.
#pragma once

#include <QWidget>
#include <initializer_list>

namespace ui {

// Tab goes from each control to the next in the list (for windows whose controls are made in an
// order other than the order they stand on the screen).
inline void setTabOrder(std::initializer_list<QWidget*> controls) {
    QWidget* previous = nullptr;
    for (QWidget* w : controls) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace ui
