// The equipment makers window "Производитель оборудования".
#pragma once

#include "directories/windows/directory_window.h"

namespace directories {

class FirmsWindow : public DirectoryWindow {
    Q_OBJECT
public:
    explicit FirmsWindow(const shell::ShellContext& context);
};

} // namespace directories
