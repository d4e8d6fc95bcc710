// Base window: colour and size handling shared by the workstation's dialogs.
#include "platform/ui/base_window.h"

#include "platform/settings/workstation_settings.h"
#include "platform/ui/window_color.h"

#include <QHideEvent>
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

void BaseWindow::keepSize(int formNumber) { m_sizeForm = formNumber; }

void BaseWindow::restoreSize() {
    if (m_sizeForm > 0)
        resize(m_settings.windowSize(m_sizeForm));
}

void BaseWindow::saveSize() {
    if (m_sizeForm > 0)
        m_settings.setWindowSize(m_sizeForm, size());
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
