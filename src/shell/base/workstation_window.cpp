// Base of the workstation's modal windows.
#include "shell/base/workstation_window.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"

#include <QLayout>

namespace shell {

WorkstationWindow::WorkstationWindow(const ShellContext& context, const QString& objectName,
                                     const QString& caption)
    : ui::BaseWindow(context.workstation.settings(), context.dialogs, context.mainWindow),
      m_context(context) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);
    // The child widgets inherit the window's palette, those made later included. A later change
    // of the colour reaches every window through the main window.
    applyWorkstationColor();
}

void WorkstationWindow::showFailure(const QString& serverText) {
    dialogs().message(ui::kFailureCaption, serverText);
}

void WorkstationWindow::showError(const errors::Failure& error) {
    ui::showFailure(dialogs(), error);
}

void WorkstationWindow::deleteWidgets() {
    delete layout();
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

} // namespace shell
