#include "app/windows/window_installers.h"

namespace app {

void installWindows(ShellContext& context) {
    (void)context;
}

} // namespace app
