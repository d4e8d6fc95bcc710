// Creates the requisites and banner windows and registers their commands and the contract commands.
#pragma once

#include "platform/office/word_processor.h"

namespace shell {
struct ShellContext;
}

namespace requisites {

class RequisitesWindow;
class BannerWindow;
class ContractCommands;

struct RequisitesWindows {
    RequisitesWindow* requisites = nullptr;
    BannerWindow* banner = nullptr;
    ContractCommands* contracts = nullptr; // lives as long as the main window
};

// The context must outlive the windows (the composition root keeps it for the program's life).
RequisitesWindows installRequisitesWindows(const shell::ShellContext& context,
                                           office::OfficeOptions options = office::OfficeOptions::defaults());

} // namespace requisites
