// The one door to message boxes, questions, file, colour and picture dialogs and modal windows.
#pragma once

#include <QColor>
#include <QString>

class QDialog;

namespace ui {

// Windows never call QMessageBox or QFileDialog themselves: they get a Dialogs and go through
// it, so that a test can install ScriptedDialogs, read every message shown and answer every
// question without a blocking dialog.
class Dialogs {
public:
    virtual ~Dialogs();

    // A message box with exactly this caption and text, an "OK" button and no icon.
    virtual void message(const QString& caption, const QString& text) = 0;
    // A question with "OK" and "Отмена"; true when the operator chose "OK".
    virtual bool question(const QString& caption, const QString& text) = 0;
    // The same question with "Отмена" as the default button, for a step that is usually a slip
    // (recording a payment again): Enter or a stray key does not say yes. This default asks
    // question().
    virtual bool cautiousQuestion(const QString& caption, const QString& text);

    // File dialogs. The filter may be written as pairs "Description|*.ext|..." (the form the
    // windows' filters are given in) or in Qt's "Description (*.ext);;..." form. An empty result
    // means the dialog was cancelled.
    virtual QString openFile(const QString& caption, const QString& filter,
                             const QString& dir = QString()) = 0;
    virtual QString saveFile(const QString& caption, const QString& filter,
                             const QString& dir = QString()) = 0;
    // A save dialog whose filter has several pairs, telling in *chosenFilter which pair (0 the
    // first) was selected when the dialog closed. This default asks saveFile() and gives the pair
    // whose patterns match the chosen name's suffix (0 when none does).
    virtual QString saveFileAs(const QString& caption, const QString& filter, const QString& dir,
                               int* chosenFilter);
    // An open dialog for pictures (with a preview where the platform offers one).
    virtual QString choosePicture(const QString& caption, const QString& filter,
                                  const QString& dir = QString()) = 0;
    // The colour dialog; an invalid colour when cancelled.
    virtual QColor chooseColor(const QColor& initial = QColor()) = 0;

    // Shows a window modally and returns its result (QDialog::Accepted, QDialog::Rejected or
    // what done() gave). Work that must follow the window's closing belongs in the window's own
    // done()/hideEvent, since the scripted version returns before the window is closed.
    virtual int showModal(QDialog* dialog) = 0;

    // "Description|*.a;*.b|Other|*.c" -> "Description (*.a *.b);;Other (*.c)"; a Qt filter is returned
    // unchanged.
    static QString qtFilter(const QString& filter);
    // The pair of a filter (either form) whose patterns match the file's name; -1 when none does.
    static int filterMatching(const QString& filter, const QString& path);
};

} // namespace ui
