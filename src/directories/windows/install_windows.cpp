// Creates the directory windows once and registers their commands.
#include "directories/windows/install_windows.h"

#include "directories/windows/benefits_window.h"
#include "directories/windows/cities_window.h"
#include "directories/windows/equipment_types_window.h"
#include "directories/windows/firms_window.h"
#include "directories/windows/streets_window.h"
#include "directories/windows/tariffs_window.h"
#include "shell/base/shell_context.h"

namespace directories {

namespace {

template <class Window> Window* install(const shell::ShellContext& ctx, shell::CommandId command) {
    auto* window = new Window(ctx);
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(command, [&dialogs, window] { dialogs.showModal(window); });
    return window;
}

} // namespace

DirectoryWindows installWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    DirectoryWindows w;
    w.cities = install<CitiesWindow>(ctx, CommandId::Cities);
    w.streets = install<StreetsWindow>(ctx, CommandId::Streets);
    w.tariffs = install<TariffsWindow>(ctx, CommandId::Tariffs);
    w.benefits = install<BenefitsWindow>(ctx, CommandId::Benefits);
    w.firms = install<FirmsWindow>(ctx, CommandId::Firms);
    w.equipmentTypes = install<EquipmentTypesWindow>(ctx, CommandId::EquipmentTypes);
    return w;
}

} // namespace directories
