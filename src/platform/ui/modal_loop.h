// The program's one nested event loop: a modal window's own, which Qt needs to wait for an answer.
#pragma once

#include <QColor>
#include <QString>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace ui {

// Every modal wait of the program (a message box, a question, a file or colour dialog, a card
// opened modally, a popup menu run to its choice, the progress window of a job) goes through the
// functions below, and no other code turns the event loop a second time (scripts/check.sh keeps
// it so). Long work never waits in a loop of its own: it runs on a worker behind the progress
// window (runJob), or as a state of the window with a continuation (StatementWait).

// Shows `dialog` modally and returns its result once it is done.
int execModal(QDialog& dialog);

// As execModal(), but the dialog shows only after `showAfterMs`: until then the loop turns without
// the operator's input (which waits and is delivered afterwards), and it ends at once, without ever
// showing, when the dialog is done() before that; the result is then the one done() was given.
int execModalAfter(QDialog& dialog, int showAfterMs);

// Runs `menu` at `globalPos` until an item is chosen (returned, its work done) or it is closed.
QAction* execMenu(QMenu& menu, const QPoint& globalPos);

// The system's file and colour dialogs, modal over `parent`. `filter` is in Qt's form
// ("Name (*.ext);;Other (*.x)"); an empty text when the operator cancelled.
QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                       QString* selectedFilter = nullptr);
// An invalid colour when the operator cancelled.
QColor chooseColor(QWidget* parent, const QColor& initial);

} // namespace ui
