// The equipment types window "Фирма и тип оборудования": types of the maker selected above.
#pragma once

#include "directories/directory_window.h"

namespace directories {

class TForm11 : public DirectoryWindow {
    Q_OBJECT
public:
    explicit TForm11(const shell::ShellContext& context);

protected:
    void closingSteps() override;
};

} // namespace directories
