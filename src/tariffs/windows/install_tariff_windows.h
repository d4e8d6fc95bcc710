// Registration of the tariff change window's command.
#pragma once

#include "shell/base/window_on_demand.h"

namespace tariffs {

class TariffChangeWindow;

// Registers the command TariffChange that shows the window; the window is made (parented to the
// main window) when first opened, and kept.
shell::OnDemand<TariffChangeWindow> installTariffWindows(const shell::ShellContext& ctx);

} // namespace tariffs
