#include "platform/ui/background_job.h"

#include "platform/db/dataset.h"
#include "platform/ui/modal_loop.h"
#include <QApplication>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <limits>

namespace ui {

namespace {

// The window shows only when the work takes longer than this: until then the busy cursor says
// that work goes on, and the event loop turns (painting, timers) without taking the operator's
// input, so that nothing is started meanwhile.
constexpr int kWindowDelayMs = 500;

// The modal window of a running job. It closes itself when the work has ended, never before.
class JobWindow : public QDialog {
public:
    JobWindow(QWidget* parent, const QString& caption, const QString& text, JobControl& control,
              const JobProgressShown& shown)
        : QDialog(parent), m_control(control), m_shown(shown) {
        setObjectName(QStringLiteral("JobProgress"));
        setWindowTitle(caption);
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
        setModal(true);
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("JobText"));
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("ProgressBar"));
        m_bar->setRange(0, 0);
        m_bar->setFormat(QStringLiteral("%v из %m"));
        m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
        m_cancel->setObjectName(QStringLiteral("CancelButton"));
        m_cancel->setAutoDefault(false);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(m_cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(m_bar);
        layout->addLayout(buttons);
        setMinimumWidth(420);
        connect(m_cancel, &QPushButton::clicked, this, &JobWindow::reject);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &JobWindow::showProgress);
        timer->start(100);
    }

    // The work has ended: the window may go.
    void finish() {
        m_finished = true;
        showProgress();
        done(QDialog::Accepted);
    }

    void reject() override {
        if (m_finished) {
            QDialog::reject();
            return;
        }
        m_control.cancel();
        m_cancel->setEnabled(false);
        m_cancel->setText(QStringLiteral("Отменяется…"));
    }

private:
    void showProgress() {
        const qint64 total = m_control.total();
        if (total <= 0 || total > std::numeric_limits<int>::max())
            return;
        const qint64 done = std::min(m_control.done(), total);
        m_bar->setRange(0, int(total));
        m_bar->setValue(int(done));
        if (m_shown)
            m_shown(done, total);
    }

    JobControl& m_control;
    const JobProgressShown& m_shown;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_finished = false;
};

} // namespace

void JobControl::cancel() {
    std::function<void()> interrupt;
    {
        const std::lock_guard<std::mutex> hold(m_interruptLock);
        m_cancelled = true;
        interrupt = m_interrupt;
    }
    if (interrupt)
        interrupt();
}

void JobControl::setInterrupt(std::function<void()> interrupt) {
    const std::lock_guard<std::mutex> hold(m_interruptLock);
    m_interrupt = std::move(interrupt);
}

JobOutcome runJob(QWidget* parent, const QString& caption, const QString& text,
                  const std::function<bool(JobControl&)>& work, const JobProgressShown& shown) {
    JobControl control;
    bool ok = false;
    std::exception_ptr failure;
    QThread* thread = QThread::create([&] {
        try {
            ok = work(control);
        } catch (...) {
            failure = std::current_exception();
        }
        // Whatever the work broke off with, nothing of it is interrupted any more.
        control.setInterrupt({});
    });
    JobWindow window(parent, caption, text, control, shown);
    // Queued to this thread: the window is in its loop when it is told to go.
    QObject::connect(thread, &QThread::finished, &window, &JobWindow::finish, Qt::QueuedConnection);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    thread->start();
    execModalAfter(window, kWindowDelayMs);
    thread->wait();
    delete thread;
    QApplication::restoreOverrideCursor();
    if (failure)
        std::rethrow_exception(failure);
    if (ok)
        return JobOutcome::Done;
    return control.cancelled() ? JobOutcome::Cancelled : JobOutcome::Failed;
}

void runDataSetLongWorkInJobs() {
    db::DataSet::setLongWorkRunner([](const db::DataSet::LongWork& work) {
        return runJob(QApplication::activeWindow(), QStringLiteral("Список"),
                      QStringLiteral("Чтение и сортировка списка…"), [&](JobControl& control) {
                          return work([&] { return control.cancelled(); });
                      }) != JobOutcome::Cancelled;
    });
}

} // namespace ui
