// Registers "Рассылка квитанций"; its windows are made when first opened.
#include "mailing/windows/install_mailing_windows.h"

#include "mailing/core/mail_settings.h"
#include "mailing/windows/mail_settings_dialog.h"
#include "mailing/windows/mailing_window.h"
#include "shell/base/shell_context.h"

namespace mailing {

// Only the mailing window gets a command (MailNotices). The settings dialog has no command and is
// handed to the mailing window's factory, which is the only way to reach it.
MailingWindows installMailingWindows(const shell::ShellContext& ctx, const MailingLinks& links,
                                     const QString& passwordFile) {
    MailingWindows w;
    // An empty passwordFile means the user's own file from passwordFilePath() is used.
    const QString file = passwordFile.isEmpty() ? passwordFilePath() : passwordFile;
    w.settings = shell::OnDemand<MailSettingsDialog>(
        ctx.commands, [ctx, file] { return new MailSettingsDialog(ctx, file); });
    w.mailing = shell::addWindowOnDemand(
        ctx, shell::CommandId::MailNotices,
        shell::OnDemand<MailingWindow>(ctx.commands, [ctx, settings = w.settings, links] {
            return new MailingWindow(ctx, settings, links);
        }));
    return w;
}

} // namespace mailing
