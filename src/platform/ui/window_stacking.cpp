// Stacking of windows opened from a window that stays on top.
#include "platform/ui/window_stacking.h"

#include <QApplication>
#include <QDialog>
#include <QHideEvent>
#include <QVariant>
#include <QWindow>

namespace ui {

namespace {

// Whether the window stays on top of its own accord, as it was made, before any opening changed it.
const char* const kOwnOnTop = "korvelOwnStaysOnTop";

bool staysOnTop(const QWidget* w) {
    return w && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

void stackAbove(QDialog* window, const QWidget* opener) {
    if (!window || window->isVisible())
        return;
    QVariant own = window->property(kOwnOnTop);
    if (!own.isValid()) {
        own = staysOnTop(window);
        window->setProperty(kOwnOnTop, own);
    }
    const bool above = own.toBool() || (opener && opener != window && staysOnTop(opener->window()));
    if (staysOnTop(window) != above)
        window->setWindowFlag(Qt::WindowStaysOnTopHint, above);
}

namespace {

// Gives the window its own stacking back when it is hidden, once.
class StackingRestorer : public QObject {
public:
    explicit StackingRestorer(QWidget* window) : QObject(window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && event->type() == QEvent::Hide && !static_cast<QHideEvent*>(event)->spontaneous()) {
            if (QWindow* handle = w->windowHandle())
                handle->setFlags(w->windowFlags());
            w->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void yieldToOtherProgram(QWidget* window) {
    window = window ? window->window() : nullptr;
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || !window->isVisible() || !handle->flags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // Through the native window: changing the widget's flags would hide it and end its modal loop.
    handle->setFlag(Qt::WindowStaysOnTopHint, false);
    // Dropping the hint puts the window at the top of the ordinary windows, still above a document
    // that came up before it made way (the word processor shows it before it reports success): the
    // window goes under the other programs' windows, its own dialogs and parent along with it.
    handle->lower();
    new StackingRestorer(window);
}

void stackAboveOpener(QDialog* window) {
    const QWidget* opener = QApplication::activeModalWidget();
    if (!opener)
        opener = QApplication::activeWindow();
    stackAbove(window, opener);
}

} // namespace ui
