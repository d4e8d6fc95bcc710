// The icon of each command: the desktop theme's where a freedesktop name says what the command does.
#pragma once

#include "shell/base/command_id.h"

#include <QIcon>

namespace shell {

// The freedesktop icon name the command takes from the theme; empty for the commands no theme
// names (payments, the scanner, notices, the intercom), which draw an icon of our own.
QString commandIconName(CommandId id);
// The command's icon: from the desktop's theme, or our own drawing where the theme has none (every
// tool-panel command has one, so that its button is never blank).
QIcon commandIcon(CommandId id);

} // namespace shell
