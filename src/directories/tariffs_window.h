// The tariffs window "Тарифы"; a change of a value warns first that debts change with it.
#pragma once

#include "directories/directory_window.h"

namespace directories {

class TForm3 : public DirectoryWindow {
    Q_OBJECT
public:
    explicit TForm3(const shell::ShellContext& context);
};

} // namespace directories
