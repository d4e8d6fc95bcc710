// Registers the command that opens the mailing windows; each is made when first asked for.
#pragma once

#include "mailing/windows/mailing_window.h"
#include "shell/base/window_on_demand.h"

#include <QString>

namespace mailing {

class MailSettingsDialog;

struct MailingWindows {
    shell::OnDemand<MailingWindow> mailing;
    shell::OnDemand<MailSettingsDialog> settings;
};

// "Рассылка квитанций" beside the notice prints; the mail settings open from its window. The
// password file is the user's own (passwordFilePath()) unless one is given.
MailingWindows installMailingWindows(const shell::ShellContext& context, const MailingLinks& links,
                                     const QString& passwordFile = QString());

} // namespace mailing
