// Before the windows are built: the user's copies of the shipped templates and a settings file
// that can be written, with what fails shown to the operator.
#pragma once

#include "platform/settings/app_paths.h"
#include "platform/ui/dialogs.h"

#include <QIcon>

namespace shell {

// From now on the first failed write of each settings file is shown as "Ошибка" with the file's
// path and the reason; later failures of the same file are not shown again.
void reportSettingsWriteFailures(ui::Dialogs& dialogs);

// Copies the shipped templates the user's folder lacks and tries whether dat.ini can be written.
// A copy that fails is shown as "Ошибка" (the workstation goes on; printing then names the
// missing template); a settings file that cannot be written is shown as above. False when
// anything failed.
bool prepareWorkstationFiles(const settings::AppPaths& paths, ui::Dialogs& dialogs);

// The program's icon, an intercom panel (the same drawing the desktop entry names).
QIcon programIcon();

} // namespace shell
