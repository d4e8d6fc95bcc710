#include "app/windows/window_installers.h"

#include "app/windows/settings_dialog.h"

namespace app {

void installWindows(ShellContext& context) {
    SettingsDialog::install(context);
}

} // namespace app
