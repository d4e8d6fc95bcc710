// Driving a window's controls as the operator does: finding them by objectName, typing into them.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace testsupport {

// The control of the window with that objectName, or nullptr (with a warning naming it).
template <class T = QWidget> T* child(const QObject* window, const QString& name) {
    T* c = window->findChild<T*>(name);
    if (!c)
        qWarning("no control %s", qPrintable(name));
    return c;
}

// Types the text key by key, as the operator would (any alphabet; QTest's own key clicks know
// only ASCII).
void typeText(QWidget* widget, const QString& text);

// Clears an entry field with Backspace over its whole text, then types the text key by key.
void retype(QLineEdit* edit, const QString& text);

} // namespace testsupport
