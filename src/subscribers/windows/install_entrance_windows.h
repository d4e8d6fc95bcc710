// Creation of the entrance windows and registration of the main window's entrance commands.
#pragma once

#include "shell/base/window_on_demand.h"

namespace subscribers {

class EntranceEditor;
class EntranceDeleteDialog;
class ChargeDateDialog;

// The windows, each made when first asked for and owned by the main window. Notice printing uses
// chargeDate (ChargeDateDialog::offer).
struct EntranceWindows {
    shell::OnDemand<EntranceEditor> editor;
    shell::OnDemand<EntranceDeleteDialog> deletion;
    shell::OnDemand<ChargeDateDialog> chargeDate;
};

// Makes the three windows on demand (parented to the context's main window) and registers the commands
// NewEntrance, EditEntrance and DeleteEntrance. The editor's "+" buttons run the commands
// Cities, Streets and Firms that the directories register.
EntranceWindows installEntranceWindows(const shell::ShellContext& ctx);

} // namespace subscribers
