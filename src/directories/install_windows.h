// Creation of the directory windows and registration of the main window's commands that open them.
#pragma once

namespace shell {
struct ShellContext;
}

namespace directories {

class TForm16;
class TForm6;
class TForm3;
class TForm4;
class TForm10;
class TForm11;

// The windows, created once and owned by the main window.
struct DirectoryWindows {
    TForm16* cities;
    TForm6* streets;
    TForm3* tariffs;
    TForm4* benefits;
    TForm10* firms;
    TForm11* equipmentTypes;
};

// Creates the six windows (parented to the context's main window) and registers the commands
// Cities, Streets, Tariffs, Benefits, Firms and EquipmentTypes. Other windows open these same
// windows by running those commands.
DirectoryWindows installWindows(const shell::ShellContext& ctx);

} // namespace directories
