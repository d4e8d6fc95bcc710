// Creates the debtors list and the debt status window once and registers their commands.
#include "debts/windows/install_debt_windows.h"

#include "debts/windows/debt_status_window.h"
#include "debts/windows/debtors_window.h"
#include "shell/base/shell_context.h"

namespace debts {

DebtWindows installDebtWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    DebtWindows w{new DebtorsWindow(ctx), new DebtStatusWindow(ctx)};
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(CommandId::Debtors, [&dialogs, debtors = w.debtors] { dialogs.showModal(debtors); });
    ctx.commands.add(CommandId::DebtHistory, [&dialogs, status = w.status] { dialogs.showModal(status); });
    return w;
}

} // namespace debts
