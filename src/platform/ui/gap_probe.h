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
// watchdog thread sees when a beat is late by the threshold and then, every few milliseconds until
// the beat comes, interrupts the GUI thread with a signal whose handler takes the thread's call
// stack (backtrace()). When the loop turns again the gap is logged, on the GUI thread: its length,
// the wall-clock time it began, the windows shown and the stacks taken, the same stacks counted
// together, innermost frame first. The program's names are readable when the executable exports
// its symbols (the workstation does). One probe at a time in a process.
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
    int gapsLogged() const { return m_gapsLogged; }

signals:
    // A gap was logged: the whole entry, as written.
    void gapLogged(const QString& entry);

private:
    struct Sample {
        qint64 beat; // the beat the gap followed
        std::vector<void*> frames;
    };
    void beat();
    void watch();
    void write(const QString& text);
    QString describe(qint64 gapMs, const std::vector<Sample>& samples) const;

    Options m_options;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_lastBeat{0}; // ms on m_clock
    std::atomic<int> m_samplesTaken{0};
    int m_gapsLogged = 0;
    std::unique_ptr<QFile> m_file;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::vector<Sample> m_samples; // taken during the gap going on
    pthread_t m_guiThread;
    std::thread m_watchdog;
};

} // namespace ui
