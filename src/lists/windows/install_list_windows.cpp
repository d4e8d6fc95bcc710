// Creates the list windows once and registers their commands.
#include "lists/windows/install_list_windows.h"

#include "lists/windows/disconnected_window.h"
#include "lists/windows/subscriber_list_window.h"
#include "shell/base/shell_context.h"

namespace lists {

ListWindows installListWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    ListWindows w{};
    w.disconnected = new DisconnectedWindow(ctx);
    w.subscriberList = new SubscriberListWindow(ctx);
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(CommandId::Disconnected,
                     [&dialogs, window = w.disconnected] { dialogs.showModal(window); });
    ctx.commands.add(CommandId::SubscriberList,
                     [&dialogs, window = w.subscriberList] { dialogs.showModal(window); });
    return w;
}

} // namespace lists
