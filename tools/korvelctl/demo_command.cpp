#include "tools/korvelctl/commands.h"

namespace korvelctl {

int runDemo(const QStringList&) { return failure(QStringLiteral("the command is not available yet")); }

} // namespace korvelctl
