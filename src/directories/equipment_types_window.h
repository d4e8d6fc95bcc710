// The equipment types window "Фирма и тип оборудования": types of the maker selected above.
#pragma once

#include "directories/directory_window.h"

namespace directories {

class TForm11 : public DirectoryWindow {
    Q_OBJECT
public:
    TForm11(app::Workstation& workstation, ui::Dialogs& dialogs, QWidget* parent = nullptr);

protected:
    void closingSteps() override;
};

} // namespace directories
