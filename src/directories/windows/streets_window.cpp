// The streets window "Улицы": streets of the city selected in the upper list.
#include "directories/windows/streets_window.h"

namespace directories {

StreetsWindow::StreetsWindow(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::streets()) {}

} // namespace directories
