// A window made the first time its command runs, so that the start-up builds none of them.
#pragma once

#include "shell/base/shell_context.h"

#include <QPointer>
#include <memory>

namespace shell {

// Registers `command` to show a window of type Window (made from the context, which parents it
// to the main window) modally. The window is made when the command first runs and kept: every
// later run shows the same window, as one made at start-up would be.
template <class Window> void addWindowOnDemand(const ShellContext& ctx, CommandId command) {
    auto window = std::make_shared<QPointer<Window>>();
    ctx.commands.add(command, [ctx, window] {
        if (!*window)
            *window = new Window(ctx);
        ctx.dialogs.showModal(window->data());
    });
}

} // namespace shell
