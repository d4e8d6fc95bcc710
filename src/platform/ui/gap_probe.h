// A probe of the GUI thread: every gap of its event loop over a threshold, with what the thread did.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <vector>

class QFile;

namespace ui {

// Started by the workstation when KORVEL_GAP_PROBE is set: "<ms>" logs to the standard error,
// "<ms>,<file>" appends to the file. A timer of the GUI thread beats every few milliseconds; a
// watchdog thread sees when a beat is late by half the threshold and then, every few milliseconds
// until the beat comes, interrupts the GUI thread with a signal whose handler takes the thread's
// call stack (backtrace()). When the loop turns again after a gap over the threshold, the GUI
// thread notes its length, the wall-clock time it began and the windows shown, and the watchdog
// logs it with the stacks taken (named and counted off the GUI thread, so that the probe's own
// work is no gap): the same stacks together, innermost frame first. Each change of the windows
// shown is logged too ("windows ..."), so that a log tells what the operator saw. The program's
// names are readable when the executable exports its symbols (the workstation does). One probe at
// a time in a process.
class GapProbe : public QObject {
    Q_OBJECT
public:
    struct Options {
        int thresholdMs = 100;
        QString file; // empty: the standard error
    };
    // The environment variable's text read: nothing when it is not "<ms>[,<file>]" with ms > 0.
    static std::optional<Options> parse(const QString& text);
    // A running probe when KORVEL_GAP_PROBE is set; a value it cannot read is said on the standard
    // error and no probe runs.
    static std::unique_ptr<GapProbe> fromEnvironment();

    explicit GapProbe(const Options& options, QObject* parent = nullptr);
    ~GapProbe() override;

    // Stacks the watchdog took so far (for tests that keep the thread busy until one is taken).
    int samplesTaken() const { return m_samplesTaken.load(); }
    // Gaps logged so far.
    int gapsLogged() const { return m_gapsLogged.load(); }

signals:
    // A gap was logged: the whole entry, as written. Sent from the watchdog's thread.
    void gapLogged(const QString& entry);

private:
    struct Sample {
        qint64 beat; // the beat the gap followed
        std::vector<void*> frames;
    };
    // What the GUI thread hands to the watchdog to log: a gap with its stacks, or a line.
    struct Report {
        qint64 gapMs = 0;
        qint64 beganMs = 0; // since the epoch
        QString windows;
        std::vector<Sample> samples;
        QString line; // set for a line of its own (the windows shown changed)
    };
    void beat();
    void watch();
    void logReports(std::unique_lock<std::mutex>& lock);
    void write(const QString& text);
    static QString describe(const Report& report);

    Options m_options;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_lastBeat{0}; // ms on m_clock
    std::atomic<int> m_samplesTaken{0};
    std::atomic<int> m_gapsLogged{0};
    qint64 m_windowsSeenAt = -1000;
    QString m_windowsSeen;
    std::unique_ptr<QFile> m_file;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::vector<Sample> m_samples; // taken during the gap going on
    std::vector<Report> m_reports; // to be logged by the watchdog
    pthread_t m_guiThread;
    std::thread m_watchdog;
};

} // namespace ui
