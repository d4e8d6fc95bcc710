// The benefits window "Льготы".
#include "directories/benefits_window.h"

#include "app/core/workstation.h"
#include "platform/db/dataset.h"

namespace directories {

TForm4::TForm4(app::Workstation& workstation, ui::Dialogs& dialogs, QWidget* parent)
    : DirectoryWindow(workstation, dialogs, specs::benefits(), parent) {}

// Every charge is computed from the benefit's current percentage: the subscriber list is re-read.
void TForm4::closingSteps() {
    DirectoryWindow::closingSteps();
    if (workstation().subscribers().isOpen())
        workstation().notifySubscribersChanged();
}

} // namespace directories
