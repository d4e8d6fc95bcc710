// Russian texts for the dialogs and buttons that Qt itself draws (colour and file dialogs, ...).
#pragma once

class QCoreApplication;

namespace ui {

// Loads Qt's own Russian translations (Debian package qt6-translations-l10n) from Qt's
// translations directory into the application; the executable calls it once at start-up.
// Returns false, leaving Qt's English texts, when they are not installed.
bool installQtTranslations(QCoreApplication& app);

} // namespace ui
