// The freedesktop icon theme: search paths and a default theme.
#include "platform/ui/icon_theme.h"

#include <QDir>
#include <QIcon>
#include <QStandardPaths>

namespace ui {

namespace {

const QString kDefaultTheme = QStringLiteral("Adwaita");
const QString kBaseTheme = QStringLiteral("hicolor"); // the freedesktop base every theme inherits

// A theme counts as present when any search directory holds name/index.theme; an empty path list
// always gives false.
bool themeExists(const QStringList& paths, const QString& name) {
    for (const QString& dir : paths)
        if (QFileInfo::exists(dir + QLatin1Char('/') + name + QStringLiteral("/index.theme")))
            return true;
    return false;
}

} // namespace

void useDesktopIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    QStringList system = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                   QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    // The home .icons directory is put ahead of the system data directories, so it is added, and
    // searched, before them.
    system.prepend(QDir::homePath() + QStringLiteral("/.icons"));
    for (QString dir : std::as_const(system)) {
        // Trailing slashes are cut, keeping a lone "/", so "/usr/share/icons/" and
        // "/usr/share/icons" count as one directory in the contains() check below.
        while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
            dir.chop(1);
        if (!paths.contains(dir) && QFileInfo(dir).isDir())
            paths << dir;
    }
    // On a second call every directory is already present, so the search paths are not set again.
    if (paths != QIcon::themeSearchPaths())
        QIcon::setThemeSearchPaths(paths);
    // Without the default theme on disk, the theme and fallback names are left untouched.
    if (!themeExists(paths, kDefaultTheme))
        return;
    const QString theme = QIcon::themeName();
    // Only an unnamed theme or the base theme is replaced; any other name stays as it was.
    if (theme.isEmpty() || theme == kBaseTheme)
        QIcon::setThemeName(kDefaultTheme);
    const QString fallback = QIcon::fallbackThemeName();
    if (fallback.isEmpty() || fallback == kBaseTheme)
        QIcon::setFallbackThemeName(kDefaultTheme);
}

} // namespace ui
