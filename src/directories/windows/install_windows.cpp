// Registers the commands of the directory windows; each window is made when first opened.
#include "directories/windows/install_windows.h"

#include "directories/windows/benefits_window.h"
#include "directories/windows/cities_window.h"
#include "directories/windows/equipment_types_window.h"
#include "directories/windows/firms_window.h"
#include "directories/windows/streets_window.h"
#include "directories/windows/tariffs_window.h"
#include "shell/base/shell_context.h"
#include "shell/base/window_on_demand.h"

namespace directories {

// No window is constructed in this function. Each line pairs a window class with the command that
// opens it, and these six lines are all that fixes which command opens which directory.
void installWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    shell::addWindowOnDemand<CitiesWindow>(ctx, CommandId::Cities);
    shell::addWindowOnDemand<StreetsWindow>(ctx, CommandId::Streets);
    shell::addWindowOnDemand<TariffsWindow>(ctx, CommandId::Tariffs);
    shell::addWindowOnDemand<BenefitsWindow>(ctx, CommandId::Benefits);
    shell::addWindowOnDemand<FirmsWindow>(ctx, CommandId::Firms);
    shell::addWindowOnDemand<EquipmentTypesWindow>(ctx, CommandId::EquipmentTypes);
}

} // namespace directories
