// Registers the overview's and the account statement's commands; each window is made when first
// opened.
#include "accountbook/windows/install_accountbook_windows.h"

#include "accountbook/windows/overview_window.h"
#include "accountbook/windows/statement_window.h"
#include "shell/base/shell_context.h"

namespace accountbook {

AccountBookWindows installAccountBookWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    AccountBookWindows w;
    w.overview = shell::addWindowOnDemand<OverviewWindow>(ctx, CommandId::Overview);
    w.statement = shell::addWindowOnDemand<StatementWindow>(ctx, CommandId::AccountStatement);
    return w;
}

} // namespace accountbook
