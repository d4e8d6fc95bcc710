// The tariffs window "Тарифы"; a change of a value warns first that debts change with it.
#include "directories/windows/tariffs_window.h"

namespace directories {

TariffsWindow::TariffsWindow(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::tariffs()) {}

} // namespace directories
