// The one nested event loop of the program: a modal window's wait for its answer.
#include "platform/ui/modal_loop.h"

#include <QColorDialog>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>

namespace ui {

int execModal(QDialog& dialog) {
    return dialog.exec();
}

int execModalAfter(QDialog& dialog, int showAfterMs) {
    bool ended = false;
    int result = QDialog::Rejected;
    {
        // Until the dialog shows, the loop takes timers, painting and the worker's signals, not
        // the operator's keys and clicks: nothing is started meanwhile, and nothing typed is lost.
        QEventLoop briefly;
        const QMetaObject::Connection end =
            QObject::connect(&dialog, &QDialog::finished, &briefly, [&](int r) {
                ended = true;
                result = r;
                briefly.quit();
            });
        QTimer::singleShot(showAfterMs, &briefly, &QEventLoop::quit);
        briefly.exec(QEventLoop::ExcludeUserInputEvents);
        QObject::disconnect(end);
    }
    return ended ? result : dialog.exec();
}

QAction* execMenu(QMenu& menu, const QPoint& globalPos) {
    return menu.exec(globalPos);
}

QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                       QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

QColor chooseColor(QWidget* parent, const QColor& initial) {
    return QColorDialog::getColor(initial, parent);
}

} // namespace ui
