/*
 * Drives a job through steps that all run on the owner's event loop. start() calls begin(), which
 * usually launches a client program with runTool() or a background thread with runWork(). Their
 * ends come back as signals and lead to toolFinished() or workFinished(), which may start the next
 * step or call succeed() or fail(). Each step runs inside guardedStep(), so a thrown error becomes
 * discard() and then a Failed end. A cancel only sets a flag and kills the program; the end this
 * causes is reported as Cancelled, after discard(). m_result is the shared state: it stays Running
 * until end() sets it.
 */
#include "backup/core/tool_job.h"

#include "backup/core/pg_tools.h"

#include "platform/db/error.h"
#include "platform/db/failure_text.h"

#include <QThread>

#include <utility>

namespace backup {

namespace {

constexpr int kTailLines = 12;

} // namespace

// Only Succeeded and Cancelled have captions of their own. Failed falls back to
// db::kFailureCaption, and so do NotStarted and Running if they are ever asked for.
QString resultCaption(Outcome outcome) {
    switch (outcome) {
    case Outcome::Succeeded:
        return QStringLiteral("Успех");
    case Outcome::Cancelled:
        return QStringLiteral("Внимание");
    case Outcome::NotStarted:
    case Outcome::Running:
    case Outcome::Failed:
        break;
    }
    return db::kFailureCaption;
}

ToolJob::ToolJob(QObject* parent) : QObject(parent) {}

ToolJob::~ToolJob() {
    stopProcess();
}

// The process is disconnected before kill(), so its finished() cannot reach onProcessEnded()
// during destruction. The cancel flag is set so that a work which polls cancelRequested() returns,
// and wait() blocks until it has returned.
void ToolJob::stopProcess() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    if (m_work) {
        m_cancelRequested = true;
        m_work->disconnect(this);
        m_work->wait();
        delete m_work;
        m_work = nullptr;
    }
}

void ToolJob::runWork(std::function<void()> work) {
    m_workFailure = nullptr;
    // m_workFailure is written on the worker thread. It is read only in onWorkEnded(), which runs
    // after finished() and after wait().
    m_work = QThread::create([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            m_workFailure = std::current_exception();
        }
    });
    // The connection is queued, so onWorkEnded() runs on the job's thread, where the overrides and
    // the signals belong.
    connect(m_work, &QThread::finished, this, &ToolJob::onWorkEnded, Qt::QueuedConnection);
    m_work->start();
}

void ToolJob::onWorkEnded() {
    if (m_work) {
        // wait() makes sure the thread function has fully returned before the thread object is
        // scheduled for deletion.
        m_work->wait();
        m_work->deleteLater();
        m_work = nullptr;
    }
    if (!isRunning())
        return;
    if (m_cancelRequested) {
        discard();
        end(Outcome::Cancelled, cancelledText());
        return;
    }
    guardedStep([this] {
        if (m_workFailure)
            std::rethrow_exception(std::exchange(m_workFailure, nullptr));
        workFinished();
    });
}

void ToolJob::start() {
    // A second start() while the job is running is ignored. The result is reset before begin(), so
    // begin() may end the job at once with fail() or succeed().
    if (m_result.outcome == Outcome::Running)
        return;
    m_result = {Outcome::Running, QString()};
    m_cancelRequested = false;
    guardedStep([this] { begin(); });
}

void ToolJob::cancel() {
    if (!isRunning() || m_cancelRequested)
        return;
    m_cancelRequested = true;
    // When no program is running (a runWork() step), only the flag is set. The work is expected to
    // see it and return, and onWorkEnded() then reports Cancelled.
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->kill(); // the end is handled when the process is reaped
}

void ToolJob::runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                      bool showOutput, int handOn) {
    // deleteLater() is used rather than delete, because runTool() may be called from
    // toolFinished(), which runs inside the previous process's finished() handler.
    if (m_process)
        m_process->deleteLater();
    m_process = new QProcess(this);
    m_pending.clear();
    m_tail.clear();
    m_lineCount = 0;
    m_showOutput = showOutput;
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setProcessEnvironment(env);
    dieWithParent(*m_process, handOn);
    connect(m_process, &QProcess::readyRead, this, [this] { readOutput(false); });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        readOutput(true);
        onProcessEnded(status == QProcess::NormalExit && code == 0);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash or a kill comes through finished()
        m_tail << QStringLiteral("Не удалось запустить %1: %2")
                      .arg(m_process->program(), m_process->errorString());
        onProcessEnded(false);
    });
    m_process->start(program, arguments);
}

// Splits the merged output into lines. A partial line waits in m_pending until its newline
// arrives, or until the flush at exit. Example: if "a\nb" is read, "a" is emitted at once and "b"
// only on the flush. Blank lines are dropped and not counted. m_tail keeps only the last
// kTailLines (12).
void ToolJob::readOutput(bool flush) {
    m_pending += m_process->readAll();
    qsizetype at;
    while ((at = m_pending.indexOf('\n')) >= 0 || (flush && !m_pending.isEmpty())) {
        const QByteArray raw = at >= 0 ? m_pending.left(at) : m_pending;
        m_pending.remove(0, at >= 0 ? at + 1 : m_pending.size());
        const QString text = QString::fromLocal8Bit(raw).trimmed();
        if (text.isEmpty())
            continue;
        ++m_lineCount;
        m_tail << text;
        if (m_tail.size() > kTailLines)
            m_tail.removeFirst();
        if (m_showOutput)
            emit line(text);
    }
}

void ToolJob::onProcessEnded(bool ok) {
    // A process end that arrives after the job has already ended is ignored.
    if (!isRunning())
        return;
    if (m_cancelRequested) {
        discard();
        end(Outcome::Cancelled, cancelledText());
        return;
    }
    guardedStep([this, ok] { toolFinished(ok); });
}

void ToolJob::guardedStep(const std::function<void()>& step) {
    // Runs from the process's signals: nothing may escape into Qt's dispatch.
    try {
        step();
    } catch (const db::Error& e) {
        discard();
        fail(e.message());
    } catch (const std::exception& e) {
        discard();
        fail(QString::fromLocal8Bit(e.what()));
    }
}

// The isRunning() check lets only the first end count. A later fail() or succeed() in the same
// step changes nothing and emits nothing.
void ToolJob::end(Outcome outcome, const QString& message) {
    if (!isRunning())
        return;
    m_result = {outcome, message};
    emit finished();
}

} // namespace backup
