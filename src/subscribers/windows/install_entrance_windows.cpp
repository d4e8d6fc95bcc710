// Creates the entrance windows once and registers their commands.
#include "subscribers/windows/install_entrance_windows.h"

#include "shell/base/shell_context.h"
#include "subscribers/windows/charge_date_dialog.h"
#include "subscribers/windows/entrance_delete_dialog.h"
#include "subscribers/windows/entrance_editor.h"

namespace subscribers {

EntranceWindows installEntranceWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    EntranceWindows w;
    w.editor = new EntranceEditor(ctx);
    w.deletion = new EntranceDeleteDialog(ctx);
    w.chargeDate = new ChargeDateDialog(ctx);
    EntranceEditor* editor = w.editor;
    EntranceDeleteDialog* deletion = w.deletion;
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(CommandId::NewEntrance, [editor] { editor->openForNew(); });
    ctx.commands.add(CommandId::EditEntrance, [editor] { editor->openForCurrent(); });
    ctx.commands.add(CommandId::DeleteEntrance, [&dialogs, deletion] { dialogs.showModal(deletion); });
    return w;
}

} // namespace subscribers
