// Creates the export window once and registers its command.
#include "bankexport/windows/install_export_windows.h"

#include "bankexport/windows/register_export_window.h"
#include "shell/base/shell_context.h"

#include <QPointer>

namespace bankexport {

RegisterExportWindow* installExportWindows(const shell::ShellContext& ctx) {
    auto* window = new RegisterExportWindow(ctx);
    const QPointer<RegisterExportWindow> guard(window);
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(shell::CommandId::RegisterExport, [&dialogs, guard] {
        if (guard)
            dialogs.showModal(guard);
    });
    return window;
}

} // namespace bankexport
