// The GUI thread's probe: late beats seen by a watchdog, stacks taken by a signal handler.
#include "platform/ui/gap_probe.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTextStream>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <numeric>
#include <pthread.h>
#include <unistd.h>

namespace ui {

namespace {

constexpr int kMaxFrames = 48;
// Frames of the handler itself and of the kernel's return path, above the interrupted code.
constexpr int kHandlerFrames = 2;
// Stacks kept per gap: enough to tell where a long gap spent its time.
constexpr std::size_t kMaxSamplesPerGap = 200;
// Frames shown of each stack, from the innermost.
constexpr int kFramesShown = 24;

// The one slot the handler fills: the watchdog asks, the handler answers on the GUI thread.
struct StackSlot {
    std::atomic<int> state{0}; // 0 idle, 1 asked, 2 taken
    void* frames[kMaxFrames];
    int depth = 0;
};
StackSlot g_slot;
std::atomic<bool> g_installed{false};

int probeSignal() {
    return SIGRTMIN + 7;
}

void takeStack(int) {
    const int savedErrno = errno;
    if (g_slot.state.load() == 1) {
        g_slot.depth = backtrace(g_slot.frames, kMaxFrames);
        g_slot.state.store(2);
    }
    errno = savedErrno;
}

QString frameName(void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0)
        return QStringLiteral("0x%1").arg(quintptr(address), 0, 16);
    if (!info.dli_sname) {
        const QString module = QString::fromLocal8Bit(info.dli_fname).section(QLatin1Char('/'), -1);
        return QStringLiteral("%1+0x%2").arg(module).arg(quintptr(address) - quintptr(info.dli_fbase), 0, 16);
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : info.dli_sname);
    std::free(demangled);
    return name;
}

QString shownWindows() {
    QStringList windows;
    const QWidget* active = QApplication::activeWindow();
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        QString name =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (!w->windowTitle().isEmpty())
            name += QStringLiteral(" \"%1\"").arg(w->windowTitle());
        if (w == active)
            name += QStringLiteral(" (active)");
        windows << name;
    }
    windows.sort();
    return windows.isEmpty() ? QStringLiteral("none") : windows.join(QStringLiteral(", "));
}

} // namespace

std::optional<GapProbe::Options> GapProbe::parse(const QString& text) {
    const int comma = text.indexOf(QLatin1Char(','));
    bool ok = false;
    Options options;
    options.thresholdMs = text.left(comma).trimmed().toInt(&ok);
    if (!ok || options.thresholdMs <= 0)
        return std::nullopt;
    if (comma >= 0) {
        options.file = text.mid(comma + 1).trimmed();
        if (options.file.isEmpty())
            return std::nullopt;
    }
    return options;
}

std::unique_ptr<GapProbe> GapProbe::fromEnvironment() {
    const QString text = qEnvironmentVariable("KORVEL_GAP_PROBE");
    if (text.isEmpty())
        return nullptr;
    const std::optional<Options> options = parse(text);
    if (!options) {
        QTextStream(stderr) << "KORVEL_GAP_PROBE: expected <ms>[,<file>] with ms above 0, not \"" << text
                            << "\"; no probe runs\n";
        return nullptr;
    }
    return std::make_unique<GapProbe>(*options);
}

GapProbe::GapProbe(const Options& options, QObject* parent) : QObject(parent), m_options(options) {
    if (!m_options.file.isEmpty()) {
        m_file = std::make_unique<QFile>(m_options.file);
        // The windows' titles may name a subscriber: the log is the user's alone.
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                          QFile::ReadOwner | QFile::WriteOwner)) {
            QTextStream(stderr) << "KORVEL_GAP_PROBE: cannot write " << m_options.file << ": "
                                << m_file->errorString() << "; the gaps go to the standard error\n";
            m_file.reset();
        }
    }
    if (!g_installed.exchange(true)) {
        // The first backtrace() loads the unwinder, which must not happen inside the handler.
        void* warm[2];
        backtrace(warm, 2);
        struct sigaction action {};
        action.sa_handler = takeStack;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(probeSignal(), &action, nullptr);
    }
    m_clock.start();
    m_lastBeat.store(m_clock.elapsed());
    // A beat of a few milliseconds: short against the threshold, so a gap is measured to it.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(std::clamp(m_options.thresholdMs / 10, 1, 10));
    connect(&m_timer, &QTimer::timeout, this, &GapProbe::beat);
    m_timer.start();
    m_guiThread = pthread_self();
    m_watchdog = std::thread([this] { watch(); });
    write(QStringLiteral("probe: gaps over %1 ms of the GUI thread's event loop, pid %2\n")
              .arg(m_options.thresholdMs)
              .arg(QCoreApplication::applicationPid()));
}

GapProbe::~GapProbe() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_watchdog.join();
}

void GapProbe::watch() {
    // Stacks are taken this often while a gap lasts.
    const auto period = std::chrono::milliseconds(std::clamp(m_options.thresholdMs / 10, 2, 20));
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, period, [this] { return m_stopping || !m_reports.empty(); });
        logReports(lock);
        if (m_stopping)
            return;
        const qint64 beat = m_lastBeat.load();
        // From half the threshold on: a gap just over it has stacks too.
        if (2 * (m_clock.elapsed() - beat) < m_options.thresholdMs)
            continue;
        if (std::count_if(m_samples.cbegin(), m_samples.cend(),
                          [beat](const Sample& s) { return s.beat == beat; }) >= qint64(kMaxSamplesPerGap))
            continue;
        lock.unlock();
        g_slot.state.store(1);
        pthread_kill(m_guiThread, probeSignal());
        // The handler answers at once; a thread blocked with the signal held is not waited for long.
        std::vector<void*> frames;
        for (int i = 0; i < 1000; ++i) {
            if (g_slot.state.load() == 2) {
                const int depth = g_slot.depth;
                if (depth > kHandlerFrames)
                    frames.assign(g_slot.frames + kHandlerFrames, g_slot.frames + depth);
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        g_slot.state.store(0);
        lock.lock();
        if (!frames.empty()) {
            m_samples.push_back({beat, std::move(frames)});
            m_samplesTaken.fetch_add(1);
        }
    }
}

void GapProbe::logReports(std::unique_lock<std::mutex>& lock) {
    while (!m_reports.empty()) {
        std::vector<Report> reports;
        reports.swap(m_reports);
        lock.unlock();
        for (const Report& r : reports) {
            if (!r.line.isEmpty()) {
                write(r.line);
                continue;
            }
            const QString entry = describe(r);
            write(entry);
            m_gapsLogged.fetch_add(1);
            emit gapLogged(entry);
        }
        lock.lock();
    }
}

void GapProbe::beat() {
    const qint64 now = m_clock.elapsed();
    const qint64 previous = m_lastBeat.exchange(now);
    const qint64 gap = now - previous;
    Report report;
    // The windows shown, looked at a few times a second and at every gap.
    if (gap >= m_options.thresholdMs || now - m_windowsSeenAt >= 100) {
        m_windowsSeenAt = now;
        report.windows = shownWindows();
        if (report.windows != m_windowsSeen) {
            m_windowsSeen = report.windows;
            const QDateTime at = QDateTime::currentDateTime();
            Report line;
            line.line = QStringLiteral("windows at %1 (epoch ms %2): %3\n")
                            .arg(at.toString(QStringLiteral("HH:mm:ss.zzz")))
                            .arg(at.toMSecsSinceEpoch())
                            .arg(report.windows);
            std::lock_guard lock(m_mutex);
            m_reports.push_back(std::move(line));
        }
    }
    bool told = false;
    {
        std::lock_guard lock(m_mutex);
        told = !m_reports.empty();
        // Stacks of this gap are told; those of a gap too short to log are dropped.
        if (gap >= m_options.thresholdMs)
            for (Sample& s : m_samples)
                if (s.beat == previous)
                    report.samples.push_back(std::move(s));
        m_samples.clear();
        if (gap >= m_options.thresholdMs) {
            report.gapMs = gap;
            report.beganMs = QDateTime::currentMSecsSinceEpoch() - gap;
            m_reports.push_back(std::move(report));
            told = true;
        }
    }
    if (told)
        m_wake.notify_all();
}

QString GapProbe::describe(const Report& report) {
    QString text;
    QTextStream out(&text);
    const QDateTime began = QDateTime::fromMSecsSinceEpoch(report.beganMs);
    out << "gap " << report.gapMs << " ms from " << began.toString(QStringLiteral("HH:mm:ss.zzz"))
        << " (epoch ms " << report.beganMs << "), windows: " << report.windows << "\n";
    const std::vector<Sample>& samples = report.samples;
    // The same stack taken several times is told once, with its count, most often taken first.
    QVector<QStringList> stacks;
    QVector<int> counts;
    for (const Sample& s : samples) {
        QStringList names;
        for (int i = 0; i < int(s.frames.size()) && i < kFramesShown; ++i)
            names << frameName(s.frames[std::size_t(i)]);
        const int known = int(stacks.indexOf(names));
        if (known >= 0) {
            ++counts[known];
        } else {
            stacks << names;
            counts << 1;
        }
    }
    QVector<int> order(stacks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&counts](int a, int b) { return counts[a] > counts[b]; });
    if (stacks.isEmpty())
        out << "  no stack taken\n";
    for (int i : order) {
        out << "  " << counts[i] << " of " << samples.size() << " stacks:\n";
        for (const QString& frame : std::as_const(stacks[i]))
            out << "    " << frame << "\n";
    }
    return text;
}

void GapProbe::write(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (m_file) {
        m_file->write(bytes);
        m_file->flush();
    } else {
        fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
        fflush(stderr);
    }
}

} // namespace ui
