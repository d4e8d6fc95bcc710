// Base of the directory and entrance windows.
#include "directories/workstation_window.h"

#include "app/core/workstation.h"
#include "platform/ui/dialogs.h"

#include <QLayout>

namespace directories {

WorkstationWindow::WorkstationWindow(app::Workstation& workstation, ui::Dialogs& dialogs, const QString& objectName,
                                     const QString& caption, QWidget* parent)
    : ui::BaseWindow(workstation.settings(), dialogs, parent), m_workstation(workstation) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);
    // The child widgets inherit the window's palette, those made later included. A later change
    // of the colour reaches every window through the main window.
    applyWorkstationColor();
}

void WorkstationWindow::showFailure(const QString& serverText) {
    dialogs().message(QStringLiteral("Ошибка"), serverText);
}

void WorkstationWindow::deleteWidgets() {
    delete layout();
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

} // namespace directories
