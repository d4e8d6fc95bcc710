// The equipment makers window "Производитель оборудования".
#pragma once

#include "directories/directory_window.h"

namespace directories {

class TForm10 : public DirectoryWindow {
    Q_OBJECT
public:
    TForm10(app::Workstation& workstation, ui::Dialogs& dialogs, QWidget* parent = nullptr);
};

} // namespace directories
