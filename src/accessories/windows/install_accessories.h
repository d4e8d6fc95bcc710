// Registers the help, about, calendar and calculator commands; the about box and the calendar are
// made when first opened.
#pragma once

#include "shell/base/window_on_demand.h"

namespace ui {
class Dialogs;
}

namespace accessories {

class CalendarWindow;
class AboutWindow;

struct AccessoryWindows {
    shell::OnDemand<AboutWindow> about;
    shell::OnDemand<CalendarWindow> calendar;
};

AccessoryWindows installAccessories(const shell::ShellContext& context);

// "Справка": opens the manual found from the directory given in its own window (ManualWindow), at
// its first page or at the page given when the manual has it; no browser is needed. A missing
// manual is said in a message "Ошибка". F1 in a window other than the main window opens the page
// of that window (installAccessories sets the key up).
bool openManual(ui::Dialogs& dialogs, const QString& applicationDir, const QString& page = QString());

} // namespace accessories
