// The tariffs window "Тарифы"; a change of a value warns first that debts change with it.
#include "directories/tariffs_window.h"

namespace directories {

TForm3::TForm3(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::tariffs()) {}

} // namespace directories
