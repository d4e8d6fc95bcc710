// Registers the debtors list's and the debt status window's commands; each window is made when
// first opened.
#pragma once

#include "shell/base/window_on_demand.h"

namespace debts {

class DebtorsWindow;
class DebtStatusWindow;

struct DebtWindows {
    shell::OnDemand<DebtorsWindow> debtors;
    shell::OnDemand<DebtStatusWindow> status;
};

// "Должники" opens the debtors list; "Просмотр информации по задолжености абонента" the debt
// status of the subscriber current in the main window's list.
DebtWindows installDebtWindows(const shell::ShellContext& context);

} // namespace debts
