// Creates the tariff change window once and registers its command.
#include "tariffs/windows/install_tariff_windows.h"

#include "shell/base/shell_context.h"
#include "tariffs/windows/tariff_change_window.h"

namespace tariffs {

TariffChangeWindow* installTariffWindows(const shell::ShellContext& ctx) {
    auto* window = new TariffChangeWindow(ctx);
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(shell::CommandId::TariffChange, [&dialogs, window] { dialogs.showModal(window); });
    return window;
}

} // namespace tariffs
