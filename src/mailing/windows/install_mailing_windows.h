// Creates the mailing windows once and registers the command that opens them.
#pragma once

#include <QString>

namespace shell {
struct ShellContext;
}

namespace mailing {

class MailingWindow;
class MailSettingsDialog;

struct MailingWindows {
    MailingWindow* mailing;
    MailSettingsDialog* settings;
};

// "Рассылка квитанций" beside the notice prints; the mail settings open from its window. The
// password file is the user's own (passwordFilePath()) unless one is given.
MailingWindows installMailingWindows(const shell::ShellContext& context,
                                     const QString& passwordFile = QString());

} // namespace mailing
