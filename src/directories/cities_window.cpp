// The cities window "Список городов".
#include "directories/cities_window.h"

namespace directories {

TForm16::TForm16(app::Workstation& workstation, ui::Dialogs& dialogs, QWidget* parent)
    : DirectoryWindow(workstation, dialogs, specs::cities(), parent) {}

} // namespace directories
