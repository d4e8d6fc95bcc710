// The cities window "Список городов".
#include "directories/windows/cities_window.h"

namespace directories {

CitiesWindow::CitiesWindow(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::cities()) {}

} // namespace directories
