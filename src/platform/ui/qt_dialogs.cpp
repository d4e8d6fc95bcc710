// Qt implementation of the dialogs seam.
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/modal_loop.h"

#include "platform/ui/window_stacking.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace ui {

namespace {

// A message box sizes itself to its text, and a short text leaves the title bar too narrow for
// its caption ("Ошибка" read "О… ка"). A spacer across the bottom of its layout keeps it at least
// this wide, with room for the caption besides the title bar's buttons.
constexpr int kMinMessageWidth = 280;
constexpr int kMessageTitleBarButtons = 160;

void keepWideEnough(QMessageBox& box) {
    const int width = qMax(kMinMessageWidth,
                           box.fontMetrics().horizontalAdvance(box.windowTitle()) + kMessageTitleBarButtons);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

// A message may quote what a file holds (a line of a payment file that is not one): control
// characters are shown as "�" rather than drawn raw, and the text is never read as HTML.
QString printable(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            c = QChar::ReplacementCharacter;
    return out;
}

// An OK/Отмена question; Escape always answers Отмена, Enter answers OK unless the question is
// one where a slip of Enter must not say yes.
bool ask(QWidget* parent, const QString& caption, const QString& text, bool cancelByDefault) {
    QMessageBox box(QMessageBox::NoIcon, caption, printable(text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(cancelByDefault ? cancel : ok);
    box.setEscapeButton(cancel);
    keepWideEnough(box);
    // Above a window that stays on top, not under it where nobody sees it.
    stackAbove(&box, parent);
    execModal(box);
    return box.clickedButton() == ok;
}

} // namespace

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) {}

QWidget* QtDialogs::parentWidget() const {
    if (m_parent)
        return m_parent;
    // The window that asked: the modal window open (a card the operator works in), whether or not
    // the system has given it the keyboard back yet (it may still be on its way back from a
    // window that has just closed), else the active window.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void QtDialogs::message(const QString& caption, const QString& text) {
    QWidget* parent = parentWidget();
    QMessageBox box(QMessageBox::NoIcon, caption, printable(text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    keepWideEnough(box);
    // Above a window that stays on top, not under it where nobody sees it.
    stackAbove(&box, parent);
    execModal(box);
}

bool QtDialogs::question(const QString& caption, const QString& text) {
    return ask(parentWidget(), caption, text, false);
}

bool QtDialogs::cautiousQuestion(const QString& caption, const QString& text) {
    return ask(parentWidget(), caption, text, true);
}

QString QtDialogs::openFile(const QString& caption, const QString& filter, const QString& dir) {
    return chooseOpenFile(parentWidget(), caption, dir, qtFilter(filter));
}

QString QtDialogs::saveFile(const QString& caption, const QString& filter, const QString& dir) {
    return chooseSaveFile(parentWidget(), caption, dir, qtFilter(filter));
}

QString QtDialogs::saveFileAs(const QString& caption, const QString& filter, const QString& dir,
                              int* chosenFilter) {
    const QString filters = qtFilter(filter);
    QString selected;
    const QString path = chooseSaveFile(parentWidget(), caption, dir, filters, &selected);
    if (chosenFilter)
        *chosenFilter = qMax(0, int(filters.split(QStringLiteral(";;")).indexOf(selected)));
    return path;
}

QString QtDialogs::choosePicture(const QString& caption, const QString& filter, const QString& dir) {
    return chooseOpenFile(parentWidget(), caption, dir, qtFilter(filter));
}

QColor QtDialogs::chooseColor(const QColor& initial) {
    return ui::chooseColor(parentWidget(), initial.isValid() ? initial : QColor(Qt::white));
}

int QtDialogs::showModal(QDialog* dialog) {
    if (!dialog)
        return QDialog::Rejected;
    // Opened from a window that stays on top (the subscriber window), it comes up above it.
    stackAboveOpener(dialog);
    return execModal(*dialog);
}

} // namespace ui
