// Creates the requisites and banner windows and registers their commands and the contract commands.
#pragma once

#include "platform/office/word_processor.h"
#include "shell/base/window_on_demand.h"

namespace contracts {
class ContractCommands;
}

namespace requisites {

class RequisitesWindow;
class BannerWindow;

struct RequisitesWindows {
    shell::OnDemand<RequisitesWindow> requisites;     // made when first opened
    shell::OnDemand<BannerWindow> banner;             // made when first opened
    contracts::ContractCommands* contracts = nullptr; // lives as long as the context's command registry
};

// The context must outlive the windows (the composition root keeps it for the program's life).
RequisitesWindows installRequisitesWindows(const shell::ShellContext& context,
                                           office::OfficeOptions options = office::OfficeOptions::defaults());

} // namespace requisites
