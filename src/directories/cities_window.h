// The cities window "Список городов".
#pragma once

#include "directories/directory_window.h"

namespace directories {

class TForm16 : public DirectoryWindow {
    Q_OBJECT
public:
    explicit TForm16(const shell::ShellContext& context);
};

} // namespace directories
