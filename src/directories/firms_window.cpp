// The equipment makers window "Производитель оборудования".
#include "directories/firms_window.h"

namespace directories {

TForm10::TForm10(const shell::ShellContext& context)
    : DirectoryWindow(context, catalog::firms()) {}

} // namespace directories
