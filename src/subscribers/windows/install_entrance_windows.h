// Creation of the entrance windows and registration of the main window's entrance commands.
#pragma once

namespace shell {
struct ShellContext;
}

namespace subscribers {

class EntranceEditor;
class EntranceDeleteDialog;
class ChargeDateDialog;

// The windows, created once and owned by the main window. Notice printing uses chargeDate
// (setAllEntrancesMode, setChargeDate, then ctx.dialogs.showModal).
struct EntranceWindows {
    EntranceEditor* editor;
    EntranceDeleteDialog* deletion;
    ChargeDateDialog* chargeDate;
};

// Creates the three windows (parented to the context's main window) and registers the commands
// NewEntrance, EditEntrance and DeleteEntrance. The editor's "+" buttons run the commands
// Cities, Streets and Firms that the directories register.
EntranceWindows installEntranceWindows(const shell::ShellContext& ctx);

} // namespace subscribers
