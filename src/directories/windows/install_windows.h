// The main window's commands that open the directory windows.
#pragma once

namespace shell {
struct ShellContext;
}

namespace directories {

// Registers the commands Cities, Streets, Tariffs, Benefits, Firms and EquipmentTypes. Each
// window is made (parented to the context's main window) when its command first runs and kept.
// Other windows open these same windows by running those commands.
void installWindows(const shell::ShellContext& ctx);

} // namespace directories
