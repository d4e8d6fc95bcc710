// Base window: colour, size and key handling shared by the workstation's dialogs.
#include "platform/ui/base_window.h"

#include "platform/settings/workstation_settings.h"
#include "platform/ui/window_color.h"

#include <QChildEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

namespace ui {

BaseWindow::BaseWindow(settings::WorkstationSettings& settings, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_dialogs(dialogs) {}

void BaseWindow::addColorPanel(QWidget* panel) {
    if (panel)
        m_colorPanels << panel;
}

QList<QWidget*> BaseWindow::colorTargets() {
    QList<QWidget*> targets{this};
    for (const QPointer<QWidget>& p : m_colorPanels)
        if (p)
            targets << p.data();
    return targets;
}

void BaseWindow::applyWorkstationColor() {
    WindowColor::applyToAll(colorTargets(), WindowColor::fromNumber(m_settings.colorNumber()));
}

void BaseWindow::keepSize(int formNumber) {
    m_sizeForm = formNumber;
}

void BaseWindow::restoreSize() {
    if (m_sizeForm > 0)
        resize(m_settings.windowSize(m_sizeForm));
}

void BaseWindow::saveSize() {
    if (m_sizeForm > 0)
        m_settings.setWindowSize(m_sizeForm, size());
}

void BaseWindow::setDefaultButton(QPushButton* button) {
    m_defaultButton = button;
    clearAutoDefault(this);
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setDefault(b == button);
}

QPushButton* BaseWindow::defaultButton() const {
    if (m_defaultButton)
        return m_defaultButton;
    // A window that marked its button with QPushButton::setDefault.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->isDefault())
            return b;
    return nullptr;
}

// Every widget of the window is watched, so that buttons added later anywhere in it, also inside
// a group or a page, are caught when they are first shown (fully built by then).
void BaseWindow::clearAutoDefault(QObject* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    if (auto* w = qobject_cast<QWidget*>(root))
        widgets.prepend(w);
    for (QWidget* w : std::as_const(widgets)) {
        if (auto* b = qobject_cast<QPushButton*>(w))
            b->setAutoDefault(false);
        if (w != this)
            w->installEventFilter(this);
    }
}

// Before QDialog looks for an auto-default button to make the default of the shown window.
void BaseWindow::setVisible(bool visible) {
    if (visible)
        clearAutoDefault(this);
    QDialog::setVisible(visible);
}

bool BaseWindow::event(QEvent* event) {
    if (event->type() == QEvent::ChildPolished)
        clearAutoDefault(static_cast<QChildEvent*>(event)->child());
    return QDialog::event(event);
}

bool BaseWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildPolished)
        clearAutoDefault(static_cast<QChildEvent*>(event)->child());
    return QDialog::eventFilter(watched, event);
}

void BaseWindow::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || mods != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    // A push button that has the focus but is not the default lets Enter through to its window.
    QPushButton* target = qobject_cast<QPushButton*>(focusWidget());
    if (!target || !isAncestorOf(target))
        target = defaultButton();
    if (target && target->isVisibleTo(this) && target->isEnabled())
        target->click();
}

void BaseWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        restoreSize();
    QDialog::showEvent(event);
}

void BaseWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous())
        saveSize();
    QDialog::hideEvent(event);
}

} // namespace ui
