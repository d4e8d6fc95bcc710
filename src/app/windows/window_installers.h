// Creates the windows of every subsystem, in the start-up order, and registers their commands.
#pragma once

#include "app/windows/shell_context.h"

namespace app {

void installWindows(ShellContext& context);

} // namespace app
