// Runs a backup tool job to its end from a command: the tool's main event loop turns until then.
#pragma once

#include "backup/core/tool_job.h"

namespace korvelctl {

// Starts `job` and runs the program's event loop (no other loop turns in a command) until the
// job has ended; its lines go wherever the caller connected them.
backup::JobResult runToEnd(backup::ToolJob& job);

} // namespace korvelctl
