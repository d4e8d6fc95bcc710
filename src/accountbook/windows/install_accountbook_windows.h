// Registers the overview's and the account statement's commands; each window is made when first
// opened.
#pragma once

#include "shell/base/window_on_demand.h"

namespace accountbook {

class OverviewWindow;
class StatementWindow;

struct AccountBookWindows {
    shell::OnDemand<OverviewWindow> overview;
    shell::OnDemand<StatementWindow> statement;
};

AccountBookWindows installAccountBookWindows(const shell::ShellContext& ctx);

} // namespace accountbook
