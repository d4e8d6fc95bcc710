// Registers the export window's command; the window is made when first opened.
#include "bankexport/windows/install_export_windows.h"

#include "bankexport/windows/register_export_window.h"
#include "shell/base/shell_context.h"
#include "shell/base/window_on_demand.h"

namespace bankexport {

void installExportWindows(const shell::ShellContext& ctx) {
    shell::addWindowOnDemand<RegisterExportWindow>(ctx, shell::CommandId::RegisterExport);
}

} // namespace bankexport
