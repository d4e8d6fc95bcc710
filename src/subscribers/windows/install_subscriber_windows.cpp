// Registers the subscriber commands; each window is made when first opened.
#include "subscribers/windows/install_subscriber_windows.h"

#include "shell/base/shell_context.h"
#include "shell/core/workstation.h"
#include "subscribers/windows/subscriber_card.h"
#include "subscribers/windows/subscriber_delete_dialog.h"
#include "subscribers/windows/subscriber_window.h"

namespace subscribers {

SubscriberWindows installSubscriberWindows(const shell::ShellContext& ctx, ContractPrint printContract) {
    using shell::CommandId;
    SubscriberWindows w;
    // The subscriber window gets its own factory, not windowOnDemand, because its constructor also
    // takes the contract printing link; the lambda copies ctx and printContract so both outlive
    // this call.
    w.editor = shell::OnDemand<SubscriberWindow>(
        ctx.commands, [ctx, printContract] { return new SubscriberWindow(ctx, printContract); });
    w.card = shell::windowOnDemand<SubscriberCard>(ctx);
    w.deletion = shell::addWindowOnDemand<SubscriberDeleteDialog>(ctx, CommandId::DeleteSubscriber);
    const shell::OnDemand<SubscriberWindow> editor = w.editor;
    // The three commands open the one subscriber window in its three modes: registration, a new
    // subscriber in the current entrance, and the current subscriber.
    ctx.commands.add(CommandId::NewSubscriber, [editor] { editor->openForRegistration(); });
    ctx.commands.add(CommandId::NewSubscriberInEntrance, [editor] { editor->openForCurrentEntrance(); });
    ctx.commands.add(CommandId::EditSubscriber, [editor] { editor->openForCurrentSubscriber(); });
    // Connected for the registry's life, which the windows do not outlive.
    QObject::connect(&ctx.workstation, &shell::Workstation::subscriberEditRequested, &ctx.commands,
                     [editor](qint64 account) { editor->openForSubscriber(account); });
    return w;
}

} // namespace subscribers
