// The benefits window "Льготы".
#pragma once

#include "directories/directory_window.h"

namespace directories {

class TForm4 : public DirectoryWindow {
    Q_OBJECT
public:
    explicit TForm4(const shell::ShellContext& context);
};

} // namespace directories
