// The tariffs window "Тарифы"; a change of a value warns first that debts change with it.
#include "directories/tariffs_window.h"

namespace directories {

TForm3::TForm3(app::Workstation& workstation, ui::Dialogs& dialogs, QWidget* parent)
    : DirectoryWindow(workstation, dialogs, specs::tariffs(), parent) {}

} // namespace directories
