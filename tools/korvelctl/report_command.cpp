#include "tools/korvelctl/commands.h"

namespace korvelctl {

int runReport(const QStringList&) { return failure(QStringLiteral("the command is not available yet")); }

} // namespace korvelctl
