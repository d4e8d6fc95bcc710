// What every window of the workstation is given when it is created.
#pragma once

#include "platform/ui/dialogs.h"
#include "shell/base/command_registry.h"
#include "shell/core/workstation.h"

class QWidget;

namespace shell {

// The workstation (session, settings, shared lists, cross-window signals), the one door to
// message boxes and modal windows, the command registry, and the main window that parents every
// other window. Subsystems register the commands that open their windows, each window made from
// it when first opened (window_on_demand.h). A plain value of references: copy it freely.
struct ShellContext {
    shell::Workstation& workstation;
    ui::Dialogs& dialogs;
    CommandRegistry& commands;
    QWidget* mainWindow = nullptr; // parent of the windows; null in tests that show a window alone
};

} // namespace shell
