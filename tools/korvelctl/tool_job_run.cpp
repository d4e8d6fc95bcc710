// Runs a backup tool job to its end on the command's main event loop.
#include "tools/korvelctl/tool_job_run.h"

#include <QCoreApplication>

namespace korvelctl {

backup::JobResult runToEnd(backup::ToolJob& job) {
    // A job that ends inside start() (a refusal before any program ran) needs no loop; quit()
    // outside the loop does nothing.
    const QMetaObject::Connection ended = QObject::connect(
        &job, &backup::ToolJob::finished, QCoreApplication::instance(), &QCoreApplication::quit);
    job.start();
    if (job.isRunning())
        QCoreApplication::exec();
    QObject::disconnect(ended);
    return job.result();
}

} // namespace korvelctl
