// The benefits window "Льготы".
#include "directories/benefits_window.h"

namespace directories {

TForm4::TForm4(app::Workstation& workstation, ui::Dialogs& dialogs, QWidget* parent)
    : DirectoryWindow(workstation, dialogs, specs::benefits(), parent) {}

} // namespace directories
