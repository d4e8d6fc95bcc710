// The streets window "Улицы": streets of the city selected in the upper list.
#pragma once

#include "directories/windows/directory_window.h"

namespace directories {

class StreetsWindow : public DirectoryWindow {
    Q_OBJECT
public:
    explicit StreetsWindow(const shell::ShellContext& context);
};

} // namespace directories
