// The workstation's files made ready at start-up, and the program icon.
#include "shell/windows/workstation_files.h"

#include "platform/settings/ini_file.h"
#include "platform/ui/guarded.h"

#include <QDir>

namespace shell {

// The handler keeps a reference to `dialogs`, so that Dialogs object must outlive every later
// settings write. The path is shown with the platform's own separators.
void reportSettingsWriteFailures(ui::Dialogs& dialogs) {
    settings::IniFile::setWriteFailureHandler([&dialogs](const QString& path, const QString& reason) {
        dialogs.message(ui::kFailureCaption, QStringLiteral("Не удаётся записать файл настроек %1\n%2")
                                                 .arg(QDir::toNativeSeparators(path), reason));
    });
}

bool prepareWorkstationFiles(const settings::AppPaths& paths, ui::Dialogs& dialogs) {
    QString error;
    // The template copy runs first. Its failure is reported but does not skip the writability
    // test, so one start-up can show both problems.
    const bool copied = paths.prepare(&error);
    if (!copied)
        dialogs.message(ui::kFailureCaption, error);
    settings::IniFile settingsFile(paths.iniPath());
    // Both steps always run. The result is false when either of them failed.
    return settingsFile.checkWritable() && copied;
}

QIcon programIcon() {
    return QIcon(QStringLiteral(":/korvel/korvel.svg"));
}

} // namespace shell
