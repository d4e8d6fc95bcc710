// Registers the tariff change window's command; the window is made when first opened.
#include "tariffs/windows/install_tariff_windows.h"

#include "shell/base/shell_context.h"
#include "tariffs/windows/tariff_change_window.h"

namespace tariffs {

shell::OnDemand<TariffChangeWindow> installTariffWindows(const shell::ShellContext& ctx) {
    return shell::addWindowOnDemand<TariffChangeWindow>(ctx, shell::CommandId::TariffChange);
}

} // namespace tariffs
