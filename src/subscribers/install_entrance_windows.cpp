// Creates the entrance windows once and registers their commands.
#include "subscribers/install_entrance_windows.h"

#include "app/shell/shell_context.h"
#include "subscribers/charge_date_dialog.h"
#include "subscribers/entrance_delete_dialog.h"
#include "subscribers/entrance_editor.h"

namespace subscribers {

EntranceWindows installEntranceWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    // Each window is created once here, and every later run of a command drives these same
    // instances.
    EntranceWindows w;
    w.editor = new TForm8(ctx);
    w.deletion = new TForm9(ctx);
    w.chargeDate = new TForm26(ctx);
    // Copies of the pointers let each handler capture just the window it drives, not w or ctx.
    TForm8* editor = w.editor;
    TForm9* deletion = w.deletion;
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(CommandId::NewEntrance, [editor] { editor->openForNew(); });
    ctx.commands.add(CommandId::EditEntrance, [editor] { editor->openForCurrent(); });
    // The deletion dialog is shown modally through the shared dialogs object, which the handler
    // captures by reference.
    ctx.commands.add(CommandId::DeleteEntrance, [&dialogs, deletion] { dialogs.showModal(deletion); });
    return w;
}

} // namespace subscribers
