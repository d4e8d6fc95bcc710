// Registers the export window's command; the window is made when first opened.
#include "bankexport/windows/install_export_windows.h"

#include "bankexport/windows/register_export_window.h"
#include "shell/base/shell_context.h"

namespace bankexport {

shell::OnDemand<RegisterExportWindow> installExportWindows(const shell::ShellContext& ctx) {
    return shell::addWindowOnDemand<RegisterExportWindow>(ctx, shell::CommandId::RegisterExport);
}

} // namespace bankexport
