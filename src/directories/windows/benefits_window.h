// The benefits window "Льготы".
#pragma once

#include "directories/windows/directory_window.h"

namespace directories {

class BenefitsWindow : public DirectoryWindow {
    Q_OBJECT
public:
    explicit BenefitsWindow(const shell::ShellContext& context);
};

} // namespace directories
