// The benefits window "Льготы".
#include "directories/benefits_window.h"

namespace directories {

TForm4::TForm4(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::benefits()) {}

} // namespace directories
