// A long piece of work that runs PostgreSQL client programs: progress line by line, cancel, result.
#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <functional>

namespace backup {

enum class Outcome { NotStarted, Running, Succeeded, Failed, Cancelled };

struct JobResult {
    Outcome outcome = Outcome::NotStarted;
    QString message; // what the operator is told
};

// The caption of the message that tells the result: "Успех", "Ошибка", or "Внимание" for a
// cancelled job.
QString resultCaption(Outcome outcome);

// Runs its steps one after the other on the caller's event loop; a client program runs as a
// child process started with an argument list (no shell), and every line it writes comes out of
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

    // Starts and waits for the end on a local event loop (the command-line tool's way).
    JobResult runToEnd();

signals:
    void line(const QString& text);
    void finished();

protected:
    // The first step: checks, and usually runTool(). Throws db::Error for a failed statement.
    virtual void begin() = 0;
    // The program started by runTool() has ended: ok when it exited normally with status 0.
    // Throws db::Error for a failed statement.
    virtual void toolFinished(bool ok) = 0;
    // After a cancel or a failed step, before the job ends: removes what the job made (and only
    // that). Must not throw.
    virtual void discard() {}
    // What the operator is told after a cancel.
    virtual QString cancelledText() const = 0;

    // Kills the running program and waits for it, without ending the job (for destructors).
    void stopProcess();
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
    void guardedStep(const std::function<void()>& step);

    QProcess* m_process = nullptr;
    QByteArray m_pending;
    QStringList m_tail;
    int m_lineCount = 0;
    bool m_showOutput = true;
    bool m_cancelRequested = false;
    JobResult m_result;
};

} // namespace backup
