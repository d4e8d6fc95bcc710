// Registration of the main window's command that opens the export window.
#pragma once

#include "shell/base/window_on_demand.h"

namespace bankexport {

class RegisterExportWindow;

// Registers the command RegisterExport (menu "Выгрузка реестра абонентов", tool button "Реестр
// абонентов"); RegisterExportWindow (with its template window) is made as a child of the main
// window when the command first runs, and kept.
shell::OnDemand<RegisterExportWindow> installExportWindows(const shell::ShellContext& ctx);

} // namespace bankexport
