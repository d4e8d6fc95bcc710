// The cities window "Список городов".
#include "directories/cities_window.h"

namespace directories {

TForm16::TForm16(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::cities()) {}

} // namespace directories
