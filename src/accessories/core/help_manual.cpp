// Looking for the manual beside the executable and in the installation's shared data.
#include "accessories/core/help_manual.h"

#include <QDir>
#include <QFileInfo>

namespace accessories {

QStringList manualCandidates(const QString& applicationDir) {
    const QDir dir(applicationDir);
    return {QDir::cleanPath(dir.filePath(QStringLiteral("help/index.html"))),
            QDir::cleanPath(dir.filePath(QStringLiteral("../share/korvel/help/index.html")))};
}

QString findManual(const QString& applicationDir) {
    for (const QString& path : manualCandidates(applicationDir))
        if (QFileInfo(path).isFile())
            return path;
    return QString();
}

} // namespace accessories
