// The version of the workstation and its tools, one for all of them.
#pragma once

#include <QString>

namespace cli {

// The full version, "3.2.0".
QString version();
// The version as the program names itself to its users, major and minor: "3.2".
QString shortVersion();
// The line --version prints: "korvelctl 3.2.0".
QString versionLine(const QString& program);

} // namespace cli
