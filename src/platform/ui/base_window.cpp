// Base window: colour, size and key handling shared by the workstation's dialogs.
#include "platform/ui/base_window.h"

#include "platform/settings/workstation_settings.h"
#include "platform/ui/window_color.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace ui {

// Watches the widgets of the window for children shown for the first time (a window's own
// event filter is left to the window).
class BaseWindow::ButtonWatcher : public QObject {
public:
    explicit ButtonWatcher(BaseWindow* window) : QObject(window), m_window(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildPolished)
            m_window->clearAutoDefault(static_cast<QChildEvent*>(event)->child());
        return QObject::eventFilter(watched, event);
    }

private:
    BaseWindow* m_window;
};

BaseWindow::BaseWindow(settings::WorkstationSettings& settings, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_dialogs(dialogs), m_watcher(new ButtonWatcher(this)) {}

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
        if (b->window() == this)
            b->setDefault(b == button);
}

void BaseWindow::setEnterButton(QWidget* field, QPushButton* button) {
    m_enterButtons.append({field, button});
}

QPushButton* BaseWindow::defaultButton() const {
    if (m_defaultButton)
        return m_defaultButton;
    // A window that marked its button with QPushButton::setDefault.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->window() == this && b->isDefault())
            return b;
    return nullptr;
}

// Every widget of the window is watched, so that buttons added later anywhere in it, also inside
// a group or a page, are caught when they are first shown (fully built by then). Windows of their
// own parented to this one (message boxes, other dialogs) keep their buttons as they are.
void BaseWindow::clearAutoDefault(QObject* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    if (auto* w = qobject_cast<QWidget*>(root))
        widgets.prepend(w);
    for (QWidget* w : std::as_const(widgets)) {
        if (w->window() != this)
            continue;
        if (auto* b = qobject_cast<QPushButton*>(w))
            b->setAutoDefault(false);
        w->installEventFilter(m_watcher);
    }
}

// Before QDialog looks for an auto-default button to make the default of the shown window.
void BaseWindow::setVisible(bool visible) {
    if (visible)
        clearAutoDefault(this);
    QDialog::setVisible(visible);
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
    if (!target || !isAncestorOf(target)) {
        target = defaultButton();
        for (const auto& [field, button] : std::as_const(m_enterButtons))
            if (field && button && focusWidget() &&
                (focusWidget() == field || field->isAncestorOf(focusWidget())))
                target = button;
    }
    if (target && target->isVisibleTo(this) && target->isEnabled())
        target->click();
}

// The title bar's buttons and margins besides the title; the title's font is larger than the
// window's, by this factor at most.
constexpr int kTitleBarButtons = 160;
constexpr double kTitleFontScale = 1.2;

void BaseWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        restoreSize();
        // Wide enough for its title, with the program's name the window system shows after it
        // ("Ввод оплаты со сканера штрих-кода — Корвел"), never wider than the screen.
        QString title = windowTitle();
        if (!QGuiApplication::applicationDisplayName().isEmpty() &&
            QGuiApplication::applicationDisplayName() != QCoreApplication::applicationName())
            title += QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
        int wanted = int(fontMetrics().horizontalAdvance(title) * kTitleFontScale) + kTitleBarButtons;
        if (screen())
            wanted = qMin(wanted, screen()->availableGeometry().width());
        // (A window centred on the screen, the login, keeps the size it was laid out at.)
        if (width() < wanted && !m_centred) {
            // Widened about its centre, so that a window placed already stays where it was put.
            const int before = width();
            resize(qMin(qMax(wanted, minimumWidth()), maximumWidth()), height());
            // ... but never off its screen's left or right edge (a window at the screen's left
            // edge would lose its labels there).
            // A window not placed yet is left to be placed as a dialog is (over its parent), at
            // its new width: moved here, it would keep the screen's corner it was made at.
            if (testAttribute(Qt::WA_Moved)) {
                int left = x() - (width() - before) / 2;
                if (screen()) {
                    const QRect area = screen()->availableGeometry();
                    left = qMax(area.left(), qMin(left, area.right() + 1 - width()));
                }
                move(left, y());
            }
            // A wider window may need fewer lines of wrapped text: its height settles now,
            // before the window is placed.
            if (layout())
                layout()->activate();
        }
    }
    QDialog::showEvent(event);
    if (!event->spontaneous() && m_centred && screen()) {
        const QRect area = screen()->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void BaseWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous())
        saveSize();
    QDialog::hideEvent(event);
}

} // namespace ui
