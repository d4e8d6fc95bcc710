// The benefits window "Льготы".
#pragma once

#include "directories/directory_window.h"

namespace directories {

class TForm4 : public DirectoryWindow {
    Q_OBJECT
public:
    TForm4(app::Workstation& workstation, ui::Dialogs& dialogs, QWidget* parent = nullptr);
};

} // namespace directories
