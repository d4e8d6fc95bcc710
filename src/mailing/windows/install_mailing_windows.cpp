// Creates the mailing windows once and registers "Рассылка квитанций".
#include "mailing/windows/install_mailing_windows.h"

#include "mailing/core/mail_settings.h"
#include "mailing/windows/mail_settings_dialog.h"
#include "mailing/windows/mailing_window.h"
#include "shell/base/shell_context.h"

namespace mailing {

MailingWindows installMailingWindows(const shell::ShellContext& ctx, const QString& passwordFile) {
    MailingWindows w{};
    w.settings = new MailSettingsDialog(ctx, passwordFile.isEmpty() ? passwordFilePath() : passwordFile);
    w.mailing = new MailingWindow(ctx, w.settings);
    ui::Dialogs& dialogs = ctx.dialogs;
    ctx.commands.add(shell::CommandId::MailNotices,
                     [&dialogs, form = w.mailing] { dialogs.showModal(form); });
    return w;
}

} // namespace mailing
