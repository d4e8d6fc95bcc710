// The tariffs window "Тарифы"; a change of a value warns first that debts change with it.
#pragma once

#include "directories/windows/directory_window.h"

namespace directories {

class TariffsWindow : public DirectoryWindow {
    Q_OBJECT
public:
    explicit TariffsWindow(const shell::ShellContext& context);
};

} // namespace directories
