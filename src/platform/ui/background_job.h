// Long work on a thread of its own, followed by a modal progress window with "Отмена".
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class QWidget;

namespace ui {

// What the work shares with the window that follows it; safe to use from either thread.
class JobControl {
public:
    // How far the work has got, in steps of its own (pages, rows); 0 steps in all: no measure.
    void setTotal(qint64 total) { m_total = total; }
    void setDone(qint64 done) { m_done = done; }
    qint64 total() const { return m_total; }
    qint64 done() const { return m_done; }
    // Asked by "Отмена", Escape or the close box; the work checks it between its steps and stops.
    bool cancelled() const { return m_cancelled; }
    // Sets the flag, then calls the interrupt given with setInterrupt(), on the caller's thread.
    void cancel();
    // Work blocked in one long call the flag cannot reach (a server statement) says here how to
    // break it off; the function runs on the window's thread when the work is asked to stop. It is
    // not called for a cancel that came before it was given: the work checks cancelled() after
    // giving it. An empty function removes it (before what it refers to goes away); runJob()
    // removes it when the work has ended, returned or thrown.
    void setInterrupt(std::function<void()> interrupt);
    // The follower of a report engine's output: records the step and says whether to go on.
    bool step(qint64 done, qint64 total) {
        setTotal(total);
        setDone(done);
        return !cancelled();
    }

private:
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
    std::atomic<bool> m_cancelled{false};
    std::mutex m_interruptLock;
    std::function<void()> m_interrupt;
};

enum class JobOutcome { Done, Failed, Cancelled };

// Runs `work` on a thread of its own and returns when it has ended. Meanwhile the cursor shows
// that work goes on and the event loop runs on: every window keeps painting, timers fire. Work
// that takes longer than half a second gets a modal window (objectName "JobProgress", caption
// `caption`) with `text`, a progress bar ("ProgressBar") and "Отмена" ("CancelButton") over
// `parent`; before it shows, the operator's input waits. The wait is the window's own modal loop
// (execModalAfter()), the one nested loop of the program. "Отмена", Escape and the close box
// ask the work to stop and keep the window until it has. The work must not touch widgets or
// anything the windows use meanwhile. Done when the work returned true; Cancelled when it returned
// false after a cancel; Failed when it returned false otherwise. What the work threw is thrown
// here, on the caller's thread, as it was thrown (its type kept), once the window has gone: the
// caller catches it where it catches its own failures. `shown`, when given, is called on this
// thread whenever the window shows new progress, for a window that has a progress bar of its own.
using JobProgressShown = std::function<void(qint64 done, qint64 total)>;
JobOutcome runJob(QWidget* parent, const QString& caption, const QString& text,
                  const std::function<bool(JobControl&)>& work, const JobProgressShown& shown = {});

// Hands the long reads and sorts of every data set (db::DataSet::setLongWorkRunner()) to runJob()
// over the active window: a list is read whole and sorted on a worker, and "Отмена" leaves it as
// it was.
void runDataSetLongWorkInJobs();

} // namespace ui
