// The composition root: every subsystem's windows, in the start-up order.
#include "app/window_installers.h"

#include "app/shell/shell_context.h"
#include "app/windows/settings_dialog.h"
#include "directories/install_windows.h"
#include "requests/install_request_windows.h"
#include "subscribers/install_entrance_windows.h"

namespace app {

void installWindows(const shell::ShellContext& context) {
    directories::installWindows(context);
    subscribers::installEntranceWindows(context);
    requests::installRequestWindows(context);
    SettingsDialog::install(context);
}

} // namespace app
