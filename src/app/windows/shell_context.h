// What every window of the workstation is given when it is created.
#pragma once

#include "app/core/workstation.h"
#include "app/windows/command_registry.h"
#include "platform/ui/dialogs.h"

class QWidget;

namespace app {

// Subsystems create their windows once at start-up from this context (parented to the main
// window) and register the main window's commands that open them.
struct ShellContext {
    Workstation& workstation;
    ui::Dialogs& dialogs;
    CommandRegistry& commands;
    QWidget* mainWindow;
};

} // namespace app
