// The equipment types window "Фирма и тип оборудования": types of the maker selected above.
#include "directories/windows/equipment_types_window.h"

#include "platform/db/dataset.h"
#include "shell/core/workstation.h"

namespace directories {

EquipmentTypesWindow::EquipmentTypesWindow(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::equipmentTypes()) {}

// The type list is opened afresh, as the window leaves it for the next showing.
void EquipmentTypesWindow::closingSteps() {
    DirectoryWindow::closingSteps();
    list().close();
    list().open();
}

} // namespace directories
