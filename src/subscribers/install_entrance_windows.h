// Creation of the entrance windows and registration of the main window's entrance commands.
#pragma once

namespace app {
struct ShellContext;
}

namespace subscribers {

class TForm8;
class TForm9;
class TForm26;

// The windows, created once and owned by the main window. Notice printing uses chargeDate
// (setAllEntrancesMode, setChargeDate, then ctx.dialogs.showModal).
struct EntranceWindows {
    TForm8* editor;
    TForm9* deletion;
    TForm26* chargeDate;
};

// Creates the three windows (parented to ctx.mainWindow) and registers the actions
// "newEntrance", "editEntrance" and "deleteEntrance". The editor's "+" buttons run the actions
// "cities", "streets" and "firms" that directories::installWindows registers.
EntranceWindows installEntranceWindows(app::ShellContext& ctx);

} // namespace subscribers
