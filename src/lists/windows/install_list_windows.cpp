// Registers the list windows' commands; each window is made when first opened.
#include "lists/windows/install_list_windows.h"

#include "lists/windows/disconnected_window.h"
#include "lists/windows/subscriber_list_window.h"
#include "shell/base/shell_context.h"

namespace lists {

ListWindows installListWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    ListWindows w;
    w.disconnected = shell::addWindowOnDemand<DisconnectedWindow>(ctx, CommandId::Disconnected);
    w.subscriberList = shell::addWindowOnDemand<SubscriberListWindow>(ctx, CommandId::SubscriberList);
    return w;
}

} // namespace lists
