// Registration of the list windows' commands.
#pragma once

#include "shell/base/window_on_demand.h"

namespace lists {

class DisconnectedWindow;
class SubscriberListWindow;

struct ListWindows {
    shell::OnDemand<DisconnectedWindow> disconnected;
    shell::OnDemand<SubscriberListWindow> subscriberList;
};

// Registers the commands Disconnected and SubscriberList that show the windows; each window is
// made (parented to the main window) when first opened, and kept.
ListWindows installListWindows(const shell::ShellContext& ctx);

} // namespace lists
