// The equipment makers window "Производитель оборудования".
#include "directories/windows/firms_window.h"

namespace directories {

FirmsWindow::FirmsWindow(const shell::ShellContext& context) : DirectoryWindow(context, catalog::firms()) {}

} // namespace directories
