// The benefits window "Льготы".
#include "directories/windows/benefits_window.h"

namespace directories {

BenefitsWindow::BenefitsWindow(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::benefits()) {}

} // namespace directories
