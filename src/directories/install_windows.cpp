// Creates the directory windows once and registers their commands.
#include "directories/install_windows.h"

#include "app/windows/shell_context.h"
#include "directories/benefits_window.h"
#include "directories/cities_window.h"
#include "directories/equipment_types_window.h"
#include "directories/firms_window.h"
#include "directories/streets_window.h"
#include "directories/tariffs_window.h"

namespace directories {

namespace {

template <class Window>
Window* install(app::ShellContext& ctx, const QString& action) {
    auto* window = new Window(ctx.workstation, ctx.dialogs, ctx.mainWindow);
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(action, [&dialogs, window] { dialogs.showModal(window); });
    return window;
}

} // namespace

DirectoryWindows installWindows(app::ShellContext& ctx) {
    DirectoryWindows w;
    w.cities = install<TForm16>(ctx, QStringLiteral("cities"));
    w.streets = install<TForm6>(ctx, QStringLiteral("streets"));
    w.tariffs = install<TForm3>(ctx, QStringLiteral("tariffs"));
    w.benefits = install<TForm4>(ctx, QStringLiteral("benefits"));
    w.firms = install<TForm10>(ctx, QStringLiteral("firms"));
    w.equipmentTypes = install<TForm11>(ctx, QStringLiteral("equipment"));
    return w;
}

} // namespace directories
