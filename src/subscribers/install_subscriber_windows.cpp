// Creates the subscriber windows once and registers their commands.
#include "subscribers/install_subscriber_windows.h"

#include "app/shell/shell_context.h"
#include "subscribers/subscriber_card.h"
#include "subscribers/subscriber_delete_dialog.h"
#include "subscribers/subscriber_window.h"

namespace subscribers {

SubscriberWindows installSubscriberWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    // The three windows are created once, and the commands below reuse these same instances on
    // every run.
    SubscriberWindows w;
    w.editor = new TForm12(ctx);
    w.card = new TForm5(ctx);
    w.deletion = new TForm13(ctx);
    // The card gets no command here, so only the editor and the deletion pointers are captured by
    // the handlers.
    TForm12* editor = w.editor;
    TForm13* deletion = w.deletion;
    ui::Dialogs& dialogs = ctx.dialogs;
    // Three commands open one editor in three ways: plain registration, registration in the
    // current entrance, and a change of the current subscriber.
    ctx.commands.add(CommandId::NewSubscriber, [editor] { editor->openForRegistration(); });
    ctx.commands.add(CommandId::NewSubscriberInEntrance, [editor] { editor->openForCurrentEntrance(); });
    ctx.commands.add(CommandId::EditSubscriber, [editor] { editor->openForCurrentSubscriber(); });
    // Deletion is shown modally through the shared dialogs object, captured by reference.
    ctx.commands.add(CommandId::DeleteSubscriber, [&dialogs, deletion] { dialogs.showModal(deletion); });
    return w;
}

} // namespace subscribers
