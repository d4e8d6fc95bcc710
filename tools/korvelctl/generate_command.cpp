#include "tools/korvelctl/commands.h"

namespace korvelctl {

int runGenerate(const QStringList&) { return failure(QStringLiteral("the command is not available yet")); }

} // namespace korvelctl
