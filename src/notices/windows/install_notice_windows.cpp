// Registers the print commands; the notice printing windows are made when first opened.
#include "notices/windows/install_notice_windows.h"

#include "notices/windows/months_window.h"
#include "notices/windows/notice_window.h"
#include "platform/ui/guarded.h"
#include "shell/base/shell_context.h"

namespace notices {

NoticeWindows installNoticeWindows(const shell::ShellContext& ctx, const NoticeLinks& links) {
    using shell::CommandId;
    // One desk is built here and copied into both window factories and the PrintSelected command,
    // so all three prints read the same context and links.
    const NoticeDesk desk(ctx, links);
    NoticeWindows w;
    w.notices = shell::addWindowOnDemand(
        ctx, CommandId::PrintEntrance,
        shell::OnDemand<NoticeWindow>(ctx.commands, [ctx, desk, openSettings = links.openPrintSettings] {
            // This lambda runs only when PrintEntrance first needs its window; it captured ctx,
            // desk and the settings opener by value, so they outlive this function.
            return new NoticeWindow(ctx, desk, openSettings);
        }));
    w.months = shell::addWindowOnDemand(
        ctx, CommandId::PrintMonths,
        shell::OnDemand<MonthsWindow>(ctx.commands, [ctx, desk] { return new MonthsWindow(ctx, desk); }));
    QWidget* parent = ctx.mainWindow;
    // PrintSelected opens no window of its own: it prints at once, with the main window as the
    // parent of its dialogs.
    ctx.commands.add(CommandId::PrintSelected, [desk, parent] { printSelectedSubscribers(desk, parent); });
    return w;
}

void printSelectedSubscribers(const NoticeDesk& desk, QWidget* parent) {
    NoticeRequest request = desk.request(NoticeKind::Selected);
    request.accounts = desk.selection().accounts();
    if (request.accounts.isEmpty()) {
        ui::showFailure(desk.dialogs(), nobodyChosenMessage());
        return;
    }
    const bool printed = desk.print(request, parent);
    // Once somebody was chosen, the highlight is cleared whether or not the print succeeded; only
    // a shown preview goes on to offer the charge date.
    desk.selection().clearAll();
    if (printed)
        desk.offerChargeDate(NoticeKind::Selected);
}

} // namespace notices
