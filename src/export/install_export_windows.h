// Creation of the export window and registration of the main window's command that opens it.
#pragma once

namespace app {
struct ShellContext;
}

namespace bankexport {

class TForm28;

// Creates TForm28 (with its template window) as a child of the main window and registers the
// command "registerExport" (menu "Выгрузка реестра абонентов", tool button "Реестр абонентов").
TForm28* installExportWindows(app::ShellContext& ctx);

} // namespace bankexport
