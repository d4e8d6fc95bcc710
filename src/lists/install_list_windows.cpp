// Creates the list windows and the tariff change once and registers their commands.
#include "lists/install_list_windows.h"

#include "app/shell/shell_context.h"
#include "lists/disconnected_window.h"
#include "lists/subscriber_list_window.h"
#include "lists/tariff_change_window.h"

namespace lists {

// Each call makes all three windows at once and registers one command per window; a command only
// shows its window modally, so every opening reuses the same object and its state.
ListWindows installListWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    ListWindows w{};
    w.disconnected = new TForm14(ctx);
    w.tariffChange = new TForm25(ctx);
    w.subscriberList = new TForm33(ctx);
    // The lambdas keep a reference to the context's dialogs, which must therefore live as long as
    // the registered commands.
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(CommandId::Disconnected,
                     [&dialogs, window = w.disconnected] { dialogs.showModal(window); });
    ctx.commands.add(CommandId::TariffChange,
                     [&dialogs, window = w.tariffChange] { dialogs.showModal(window); });
    ctx.commands.add(CommandId::SubscriberList,
                     [&dialogs, window = w.subscriberList] { dialogs.showModal(window); });
    return w;
}

} // namespace lists
