// The application-wide key watcher.
#include "platform/ui/application_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

ApplicationKeys::ApplicationKeys(QObject* parent, Take take) : QObject(parent), m_take(std::move(take)) {
    // The filter sits on the application, so presses reach m_take before the target widget.
    QCoreApplication::instance()->installEventFilter(this);
}

ApplicationKeys::~ApplicationKeys() {
    // At teardown the application object may already be gone.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ApplicationKeys::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses to widgets are offered; every other event passes on.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType())
        return m_take(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    return false;
}

} // namespace ui
