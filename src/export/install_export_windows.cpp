// Creates the export window once and registers its command.
#include "export/install_export_windows.h"

#include "app/shell/shell_context.h"
#include "export/register_export_window.h"

#include <QPointer>

namespace bankexport {

TForm28* installExportWindows(const shell::ShellContext& ctx) {
    auto* window = new TForm28(ctx);
    const QPointer<TForm28> guard(window);
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(shell::CommandId::RegisterExport, [&dialogs, guard] {
        if (guard)
            dialogs.showModal(guard);
    });
    return window;
}

} // namespace bankexport
