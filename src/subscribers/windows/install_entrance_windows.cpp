// Registers the entrance commands; each window is made when first opened.
#include "subscribers/windows/install_entrance_windows.h"

#include "shell/base/shell_context.h"
#include "subscribers/windows/charge_date_dialog.h"
#include "subscribers/windows/entrance_delete_dialog.h"
#include "subscribers/windows/entrance_editor.h"

namespace subscribers {

// Each window is built only when first asked for; DeleteEntrance is registered by
// addWindowOnDemand itself, while the charge date dialog gets no command and is reached through
// the returned struct.
EntranceWindows installEntranceWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    EntranceWindows w;
    w.editor = shell::windowOnDemand<EntranceEditor>(ctx);
    w.deletion = shell::addWindowOnDemand<EntranceDeleteDialog>(ctx, CommandId::DeleteEntrance);
    w.chargeDate = shell::windowOnDemand<ChargeDateDialog>(ctx);
    // The command lambdas capture a copy of the editor's holder by value, not the local struct,
    // which is returned by value and leaves this scope.
    const shell::OnDemand<EntranceEditor> editor = w.editor;
    ctx.commands.add(CommandId::NewEntrance, [editor] { editor->openForNew(); });
    ctx.commands.add(CommandId::EditEntrance, [editor] { editor->openForCurrent(); });
    return w;
}

} // namespace subscribers
