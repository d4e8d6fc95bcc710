// Creation of the list windows and registration of their commands.
#pragma once

namespace shell {
struct ShellContext;
}

namespace lists {

class DisconnectedWindow;
class SubscriberListWindow;

struct ListWindows {
    DisconnectedWindow* disconnected;
    SubscriberListWindow* subscriberList;
};

// Creates the windows once, parented to the main window, and registers the commands
// Disconnected and SubscriberList that show them.
ListWindows installListWindows(const shell::ShellContext& ctx);

} // namespace lists
