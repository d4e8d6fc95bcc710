// The tariffs window "Тарифы"; a change of a value warns first that debts change with it.
#pragma once

#include "directories/directory_window.h"

namespace directories {

class TForm3 : public DirectoryWindow {
    Q_OBJECT
public:
    TForm3(app::Workstation& workstation, ui::Dialogs& dialogs, QWidget* parent = nullptr);
};

} // namespace directories
