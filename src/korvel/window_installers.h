// The composition root: registers the commands of every subsystem, in the start-up order; each
// window is made when first opened. The only code that knows every subsystem.
#pragma once

namespace shell {
struct ShellContext;
}

namespace korvel {

void installWindows(const shell::ShellContext& context);

} // namespace korvel
