// The streets window "Улицы": streets of the city selected in the upper list.
#include "directories/windows/streets_window.h"

#include "platform/db/dataset.h"
#include "shell/core/workstation.h"

namespace directories {

StreetsWindow::StreetsWindow(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::streets()) {}

// Besides the common steps, the main window's street list is re-read, so that added or renamed
// streets show there at once.
void StreetsWindow::closingSteps() {
    DirectoryWindow::closingSteps();
    if (workstation().streets().isOpen())
        workstation().streets().refresh();
}

} // namespace directories
