// The cities window "Список городов".
#pragma once

#include "directories/directory_window.h"

namespace directories {

class TForm16 : public DirectoryWindow {
    Q_OBJECT
public:
    TForm16(app::Workstation& workstation, ui::Dialogs& dialogs, QWidget* parent = nullptr);
};

} // namespace directories
