// Creation of the export window and registration of the main window's command that opens it.
#pragma once

namespace shell {
struct ShellContext;
}

namespace bankexport {

class TForm28;

// Creates TForm28 (with its template window) as a child of the main window and registers the
// command RegisterExport (menu "Выгрузка реестра абонентов", tool button "Реестр абонентов").
TForm28* installExportWindows(const shell::ShellContext& ctx);

} // namespace bankexport
