// Creates the overview and the account statement once and registers their commands.
#pragma once

namespace shell {
struct ShellContext;
}

namespace accountbook {

class OverviewWindow;
class StatementWindow;

struct AccountBookWindows {
    OverviewWindow* overview = nullptr;
    StatementWindow* statement = nullptr;
};

AccountBookWindows installAccountBookWindows(const shell::ShellContext& ctx);

} // namespace accountbook
