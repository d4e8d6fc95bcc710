// The composition root: creates the windows of every subsystem, in the start-up order, and
// registers their commands. The only code that knows every subsystem.
#pragma once

namespace shell {
struct ShellContext;
}

namespace shell {

void installWindows(const shell::ShellContext& context);

} // namespace shell
