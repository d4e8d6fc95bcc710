// Creation of the list windows and the tariff change, and registration of their commands.
#pragma once

namespace shell {
struct ShellContext;
}

namespace lists {

class DisconnectedWindow;
class TariffChangeWindow;
class SubscriberListWindow;

struct ListWindows {
    DisconnectedWindow* disconnected;
    TariffChangeWindow* tariffChange;
    SubscriberListWindow* subscriberList;
};

// Creates the windows once, parented to the main window, and registers the commands
// Disconnected, TariffChange and SubscriberList that show them.
ListWindows installListWindows(const shell::ShellContext& ctx);

} // namespace lists
