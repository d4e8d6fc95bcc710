// The equipment makers window "Производитель оборудования".
#include "directories/firms_window.h"

namespace directories {

TForm10::TForm10(app::Workstation& workstation, ui::Dialogs& dialogs, QWidget* parent)
    : DirectoryWindow(workstation, dialogs, specs::firms(), parent) {}

} // namespace directories
