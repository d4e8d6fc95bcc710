// Creation of the tariff change window and registration of its command.
#pragma once

namespace shell {
struct ShellContext;
}

namespace tariffs {

class TariffChangeWindow;

// Creates the window once, parented to the main window, and registers the command TariffChange
// that shows it.
TariffChangeWindow* installTariffWindows(const shell::ShellContext& ctx);

} // namespace tariffs
