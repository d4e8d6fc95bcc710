// The equipment types window "Фирма и тип оборудования": types of the maker selected above.
#include "directories/equipment_types_window.h"

#include "app/core/workstation.h"
#include "platform/db/dataset.h"

namespace directories {

TForm11::TForm11(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::equipmentTypes()) {}

// The type list is opened afresh, as the window leaves it for the next showing.
void TForm11::closingSteps() {
    DirectoryWindow::closingSteps();
    list().close();
    list().open();
}

} // namespace directories
