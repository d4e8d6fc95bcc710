// Creates the directory windows once and registers their commands.
#include "directories/install_windows.h"

#include "app/shell/shell_context.h"
#include "directories/benefits_window.h"
#include "directories/cities_window.h"
#include "directories/equipment_types_window.h"
#include "directories/firms_window.h"
#include "directories/streets_window.h"
#include "directories/tariffs_window.h"

namespace directories {

namespace {

// Each call constructs one window right away and registers a command that shows that same instance
// modally every time it runs. Because the window is never rebuilt, its data sets, grids and entry
// fields persist between showings.
template <class Window> Window* install(const shell::ShellContext& ctx, shell::CommandId command) {
    auto* window = new Window(ctx);
    ui::Dialogs& dialogs = ctx.dialogs;
    // The command captures the dialogs object by reference and the window pointer by value, so the
    // dialogs object has to outlive the registered command.
    ctx.commands.add(command, [&dialogs, window] { dialogs.showModal(window); });
    return window;
}

} // namespace

// Each field of the result is filled by one install call, so the returned pointers are exactly the
// windows the commands show.
DirectoryWindows installWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    DirectoryWindows w;
    w.cities = install<TForm16>(ctx, CommandId::Cities);
    w.streets = install<TForm6>(ctx, CommandId::Streets);
    w.tariffs = install<TForm3>(ctx, CommandId::Tariffs);
    w.benefits = install<TForm4>(ctx, CommandId::Benefits);
    w.firms = install<TForm10>(ctx, CommandId::Firms);
    w.equipmentTypes = install<TForm11>(ctx, CommandId::EquipmentTypes);
    return w;
}

} // namespace directories
