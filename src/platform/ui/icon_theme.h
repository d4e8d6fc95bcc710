// The desktop icon theme the workstation draws its command icons from.
#pragma once

namespace ui {

// Makes the freedesktop icon themes of the system reachable (the offscreen platform and a bare X
// session know none) and picks Adwaita where no desktop named a theme of its own; a theme the
// desktop chose is kept, with Adwaita behind it for names it lacks. Safe to call more than once.
void useDesktopIconTheme();

} // namespace ui
