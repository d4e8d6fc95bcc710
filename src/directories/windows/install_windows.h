// Creation of the directory windows and registration of the main window's commands that open them.
#pragma once

namespace shell {
struct ShellContext;
}

namespace directories {

class CitiesWindow;
class StreetsWindow;
class TariffsWindow;
class BenefitsWindow;
class FirmsWindow;
class EquipmentTypesWindow;

// The windows, created once and owned by the main window.
struct DirectoryWindows {
    CitiesWindow* cities;
    StreetsWindow* streets;
    TariffsWindow* tariffs;
    BenefitsWindow* benefits;
    FirmsWindow* firms;
    EquipmentTypesWindow* equipmentTypes;
};

// Creates the six windows (parented to the context's main window) and registers the commands
// Cities, Streets, Tariffs, Benefits, Firms and EquipmentTypes. Other windows open these same
// windows by running those commands.
DirectoryWindows installWindows(const shell::ShellContext& ctx);

} // namespace directories
