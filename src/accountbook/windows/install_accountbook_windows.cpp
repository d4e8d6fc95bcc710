// Creates the overview and the account statement once and registers their commands.
#include "accountbook/windows/install_accountbook_windows.h"

#include "accountbook/windows/overview_window.h"
#include "accountbook/windows/statement_window.h"
#include "shell/base/shell_context.h"

namespace accountbook {

AccountBookWindows installAccountBookWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    AccountBookWindows w{new OverviewWindow(ctx), new StatementWindow(ctx)};
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(CommandId::Overview, [&dialogs, overview = w.overview] { dialogs.showModal(overview); });
    ctx.commands.add(CommandId::AccountStatement,
                     [&dialogs, statement = w.statement] { dialogs.showModal(statement); });
    return w;
}

} // namespace accountbook
