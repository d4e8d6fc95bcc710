// Creates the entrance windows once and registers their commands.
#include "subscribers/install_entrance_windows.h"

#include "app/windows/shell_context.h"
#include "subscribers/charge_date_dialog.h"
#include "subscribers/entrance_delete_dialog.h"
#include "subscribers/entrance_editor.h"

namespace subscribers {

EntranceWindows installEntranceWindows(app::ShellContext& ctx) {
    EntranceWindows w;
    w.editor = new TForm8(ctx, ctx.mainWindow);
    w.deletion = new TForm9(ctx, ctx.mainWindow);
    w.chargeDate = new TForm26(ctx, ctx.mainWindow);
    TForm8* editor = w.editor;
    TForm9* deletion = w.deletion;
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(QStringLiteral("newEntrance"), [editor] { editor->openForNew(); });
    ctx.commands.add(QStringLiteral("editEntrance"), [editor] { editor->openForCurrent(); });
    ctx.commands.add(QStringLiteral("deleteEntrance"), [&dialogs, deletion] { dialogs.showModal(deletion); });
    return w;
}

} // namespace subscribers
