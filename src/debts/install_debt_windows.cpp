// Creates the debtors list and the debt status window once and registers their commands.
#include "debts/install_debt_windows.h"

#include "app/shell/shell_context.h"
#include "debts/debt_status_window.h"
#include "debts/debtors_window.h"

namespace debts {

DebtWindows installDebtWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    DebtWindows w{new TForm21(ctx), new TForm34(ctx)};
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(CommandId::Debtors, [&dialogs, debtors = w.debtors] { dialogs.showModal(debtors); });
    ctx.commands.add(CommandId::DebtHistory, [&dialogs, status = w.status] { dialogs.showModal(status); });
    return w;
}

} // namespace debts
