// The equipment types window "Фирма и тип оборудования": types of the maker selected above.
#pragma once

#include "directories/windows/directory_window.h"

namespace directories {

class EquipmentTypesWindow : public DirectoryWindow {
    Q_OBJECT
public:
    explicit EquipmentTypesWindow(const shell::ShellContext& context);

protected:
    void closingSteps() override;
};

} // namespace directories
