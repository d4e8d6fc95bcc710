// The streets window "Улицы": streets of the city selected in the upper list.
#include "directories/streets_window.h"

#include "app/core/workstation.h"
#include "platform/db/dataset.h"

namespace directories {

TForm6::TForm6(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::streets()) {}

// Besides the common steps, the main window's street list is re-read, so that added or renamed
// streets show there at once.
void TForm6::closingSteps() {
    DirectoryWindow::closingSteps();
    if (workstation().streets().isOpen())
        workstation().streets().refresh();
}

} // namespace directories
