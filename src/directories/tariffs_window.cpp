// The tariffs window "Тарифы"; a change of a value warns first that debts change with it.
#include "directories/tariffs_window.h"

#include "app/core/workstation.h"
#include "platform/db/dataset.h"

namespace directories {

TForm3::TForm3(app::Workstation& workstation, ui::Dialogs& dialogs, QWidget* parent)
    : DirectoryWindow(workstation, dialogs, specs::tariffs(), parent) {}

// Every charge is computed from the tariff's current value: the subscriber list is re-read.
void TForm3::closingSteps() {
    DirectoryWindow::closingSteps();
    if (workstation().subscribers().isOpen())
        workstation().notifySubscribersChanged();
}

} // namespace directories
