/*
 * Gives the build's KORVEL_VERSION as a string, its major.minor form and the --version line.
 */
#include "platform/cli/version.h"

#include <QStringList>

namespace cli {

QString version() {
    return QStringLiteral(KORVEL_VERSION);
}

QString shortVersion() {
    return version().section(QLatin1Char('.'), 0, 1);
}

QString versionLine(const QString& program) {
    return program + QLatin1Char(' ') + version();
}

} // namespace cli
