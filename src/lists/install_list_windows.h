// Creation of the list windows and the tariff change, and registration of their commands.
#pragma once

namespace shell {
struct ShellContext;
}

namespace lists {

class TForm14;
class TForm25;
class TForm33;

struct ListWindows {
    TForm14* disconnected;
    TForm25* tariffChange;
    TForm33* subscriberList;
};

// Creates the windows once, parented to the main window, and registers the commands
// Disconnected, TariffChange and SubscriberList that show them.
ListWindows installListWindows(const shell::ShellContext& ctx);

} // namespace lists
