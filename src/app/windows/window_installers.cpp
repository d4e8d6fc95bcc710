#include "app/windows/window_installers.h"

#include "app/windows/settings_dialog.h"
#include "bank/windows/install_bank_windows.h"
#include "directories/install_windows.h"
#include "subscribers/install_entrance_windows.h"

namespace app {

void installWindows(ShellContext& context) {
    // The order of creation follows the start-up order of the windows.
    directories::installWindows(context);
    subscribers::installEntranceWindows(context);
    bank::installBankWindows(context);
    SettingsDialog::install(context);
}

} // namespace app
