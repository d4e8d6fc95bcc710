// The equipment makers window "Производитель оборудования".
#pragma once

#include "directories/directory_window.h"

namespace directories {

class TForm10 : public DirectoryWindow {
    Q_OBJECT
public:
    explicit TForm10(const shell::ShellContext& context);
};

} // namespace directories
