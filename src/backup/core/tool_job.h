// A long piece of work that runs PostgreSQL client programs: progress line by line, cancel, result.
#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>

class QThread;

namespace backup {

enum class Outcome { NotStarted, Running, Succeeded, Failed, Cancelled };

struct JobResult {
    Outcome outcome = Outcome::NotStarted;
    QString message; // what the operator is told
};

// The caption of the message that tells the result: "Успех", "Ошибка", or "Внимание" for a
// cancelled job.
QString resultCaption(Outcome outcome);

// Runs its steps one after the other on the caller's event loop (it never waits in a loop of its
// own: a window follows finished(), the command-line tool runs its main loop until then); a client program
// runs as a child process started with an argument list (no shell), and every line it writes comes out of
// line() as it arrives. start() may end the job at once (a refusal found before any program
// ran): check isRunning() after it. finished() comes once, when the job has ended.
class ToolJob : public QObject {
    Q_OBJECT
public:
    explicit ToolJob(QObject* parent = nullptr);
    ~ToolJob() override;

    void start();
    // Kills the running program; the job then undoes what it made and ends as Cancelled.
    void cancel();
    bool isRunning() const { return m_result.outcome == Outcome::Running; }
    const JobResult& result() const { return m_result; }

signals:
    void line(const QString& text);
    void finished();

protected:
    // The first step: checks, and usually runTool(). Throws db::Error for a failed statement.
    virtual void begin() = 0;
    // The program started by runTool() has ended: ok when it exited normally with status 0.
    // Throws db::Error for a failed statement.
    virtual void toolFinished(bool ok) = 0;
    // The work started by runWork() has ended (on the job's thread). Throws db::Error for a failed
    // statement; what the work threw is thrown here.
    virtual void workFinished() {}
    // After a cancel or a failed step, before the job ends: removes what the job made (and only
    // that). Must not throw.
    virtual void discard() {}
    // What the operator is told after a cancel.
    virtual QString cancelledText() const = 0;

    // Kills the running program and waits for it, and for the work, without ending the job (for
    // destructors).
    void stopProcess();
    // Runs `work` on a thread of its own, so that the job's thread goes on with its events (a
    // window repaints, its cancel button works); workFinished() follows there. The work must use
    // nothing the job's thread uses meanwhile; it may say() and should look at
    // cancelRequested() now and then, and simply return when it is set.
    void runWork(std::function<void()> work);
    bool cancelRequested() const { return m_cancelRequested; }
    // `handOn`: a descriptor (see UnnamedFile) the program alone gets, or -1.
    void runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                 bool showOutput = true, int handOn = -1);
    // The last lines the running (or last) program wrote, for a failure message.
    QString lastLines() const { return m_tail.join(QLatin1Char('\n')); }
    int linesWritten() const { return m_lineCount; }
    void say(const QString& text) { emit line(text); }
    void succeed(const QString& message) { end(Outcome::Succeeded, message); }
    void fail(const QString& message) { end(Outcome::Failed, message); }

private:
    void end(Outcome outcome, const QString& message);
    void readOutput(bool flush);
    void onProcessEnded(bool ok);
    void onWorkEnded();
    void guardedStep(const std::function<void()>& step);

    QProcess* m_process = nullptr;
    QByteArray m_pending;
    QStringList m_tail;
    int m_lineCount = 0;
    bool m_showOutput = true;
    std::atomic<bool> m_cancelRequested = false;
    QThread* m_work = nullptr;
    std::exception_ptr m_workFailure;
    JobResult m_result;
};

} // namespace backup
