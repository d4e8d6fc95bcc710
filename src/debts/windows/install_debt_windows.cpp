// Registers the debtors list's and the debt status window's commands; each window is made when
// first opened.
#include "debts/windows/install_debt_windows.h"

#include "debts/windows/debt_status_window.h"
#include "debts/windows/debtors_window.h"
#include "shell/base/shell_context.h"

namespace debts {

DebtWindows installDebtWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    DebtWindows w;
    w.debtors = shell::addWindowOnDemand<DebtorsWindow>(ctx, CommandId::Debtors);
    w.status = shell::addWindowOnDemand<DebtStatusWindow>(ctx, CommandId::DebtHistory);
    return w;
}

} // namespace debts
