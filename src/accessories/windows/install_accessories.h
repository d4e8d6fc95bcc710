// Creates the about box and the calendar, and registers the help, about, calendar and calculator
// commands.
#pragma once

#include "shell/base/shell_context.h"

namespace ui {
class Dialogs;
}

namespace accessories {

class CalendarWindow;
class AboutWindow;

struct AccessoryWindows {
    AboutWindow* about = nullptr;
    CalendarWindow* calendar = nullptr;
};

AccessoryWindows installAccessories(const shell::ShellContext& context);

// "Справка": opens the manual found from the directory given in the desktop's browser. A manual
// that is missing, or that nothing on the desktop opens, is said in a message "Ошибка".
bool openManual(ui::Dialogs& dialogs, const QString& applicationDir);

} // namespace accessories
