// Creates the subscriber windows once and registers their commands.
#include "subscribers/windows/install_subscriber_windows.h"

#include "shell/base/shell_context.h"
#include "shell/core/workstation.h"
#include "subscribers/windows/subscriber_card.h"
#include "subscribers/windows/subscriber_delete_dialog.h"
#include "subscribers/windows/subscriber_window.h"

namespace subscribers {

SubscriberWindows installSubscriberWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    SubscriberWindows w;
    w.editor = new SubscriberWindow(ctx);
    w.card = new SubscriberCard(ctx);
    w.deletion = new SubscriberDeleteDialog(ctx);
    SubscriberWindow* editor = w.editor;
    SubscriberDeleteDialog* deletion = w.deletion;
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(CommandId::NewSubscriber, [editor] { editor->openForRegistration(); });
    ctx.commands.add(CommandId::NewSubscriberInEntrance, [editor] { editor->openForCurrentEntrance(); });
    ctx.commands.add(CommandId::EditSubscriber, [editor] { editor->openForCurrentSubscriber(); });
    QObject::connect(&ctx.workstation, &shell::Workstation::subscriberEditRequested, editor,
                     [editor](qint64 account) { editor->openForSubscriber(account); });
    ctx.commands.add(CommandId::DeleteSubscriber, [&dialogs, deletion] { dialogs.showModal(deletion); });
    return w;
}

} // namespace subscribers
