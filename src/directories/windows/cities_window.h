// The cities window "Список городов".
#pragma once

#include "directories/windows/directory_window.h"

namespace directories {

class CitiesWindow : public DirectoryWindow {
    Q_OBJECT
public:
    explicit CitiesWindow(const shell::ShellContext& context);
};

} // namespace directories
