// Creation of the directory windows and registration of the main window's commands that open them.
#pragma once

namespace app {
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

// Creates the six windows (parented to ctx.mainWindow) and registers the actions "cities",
// "streets", "tariffs", "benefits", "firms" and "equipment". Other windows open these same
// windows by running those actions.
DirectoryWindows installWindows(app::ShellContext& ctx);

} // namespace directories
