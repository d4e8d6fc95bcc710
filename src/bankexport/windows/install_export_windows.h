// Creation of the export window and registration of the main window's command that opens it.
#pragma once

namespace shell {
struct ShellContext;
}

namespace bankexport {

class RegisterExportWindow;

// Creates RegisterExportWindow (with its template window) as a child of the main window and registers the
// command RegisterExport (menu "Выгрузка реестра абонентов", tool button "Реестр абонентов").
RegisterExportWindow* installExportWindows(const shell::ShellContext& ctx);

} // namespace bankexport
