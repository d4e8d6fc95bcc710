/*
 * Shows a running ToolJob in a modal window. run() connects the job's line() to the log and its
 * finished() to onFinished(), then starts the job. A one-second timer refreshes the elapsed label
 * from m_clock while the job runs. Cancel, Escape and the close box all reach reject(), which asks
 * the job to cancel instead of closing. The window closes only in onFinished(), with Accepted when
 * the job succeeded.
 */
#include "backup/windows/job_progress_dialog.h"

#include "backup/core/tool_job.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace backup {

namespace {

constexpr int kMaxLogLines = 20000;

} // namespace

JobProgressDialog::JobProgressDialog(const QString& caption, QWidget* parent)
    : QDialog(parent), m_log(new QPlainTextEdit(this)), m_elapsed(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("Отмена"), this)), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("JobProgressDialog"));
    setWindowTitle(caption);
    setModal(true);
    resize(640, 400);
    m_log->setObjectName(QStringLiteral("Log"));
    m_log->setReadOnly(true);
    // Past 20000 lines the oldest lines are dropped, so a long run cannot grow the log without
    // limit.
    m_log->setMaximumBlockCount(kMaxLogLines);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_elapsed->setObjectName(QStringLiteral("Elapsed"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    // Enter must not cancel a backup by accident: the window has no default button.
    m_cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_elapsed, 1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_log, 1);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &JobProgressDialog::reject);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &JobProgressDialog::updateElapsed);
}

// Hours are neither wrapped nor padded: 3905 s gives 1:05:05, and 90000 s gives 25:00:00.
QString JobProgressDialog::elapsedText(qint64 seconds) {
    return QStringLiteral("Прошло времени: %1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void JobProgressDialog::run(ToolJob* job) {
    // A previous job's late signals must not reach this run's log or onFinished().
    if (m_job)
        m_job->disconnect(this);
    m_job = job;
    m_log->clear();
    m_cancel->setEnabled(true);
    m_clock.start();
    updateElapsed();
    connect(job, &ToolJob::line, m_log, &QPlainTextEdit::appendPlainText);
    connect(job, &ToolJob::finished, this, &JobProgressDialog::onFinished);
    job->start();
    // When start() has already ended the job (a refusal), the timer is not started and the label
    // keeps the 0:00:00 set above.
    if (job->isRunning())
        m_timer->start();
}

void JobProgressDialog::reject() {
    if (m_job && m_job->isRunning()) {
        // The window stays until the program is gone and what it made is removed.
        m_cancel->setEnabled(false);
        m_log->appendPlainText(QStringLiteral("Отмена…"));
        m_job->cancel();
        return;
    }
    QDialog::reject();
}

void JobProgressDialog::onFinished() {
    m_timer->stop();
    updateElapsed();
    m_cancel->setEnabled(false);
    const bool succeeded = m_job && m_job->result().outcome == Outcome::Succeeded;
    // When the job ended inside start(), before the window was shown, only the result code is set,
    // because done() would close a window that is not open.
    if (isVisible())
        done(succeeded ? QDialog::Accepted : QDialog::Rejected);
    else
        setResult(succeeded ? QDialog::Accepted : QDialog::Rejected);
}

void JobProgressDialog::updateElapsed() {
    m_elapsed->setText(elapsedText(m_clock.isValid() ? m_clock.elapsed() / 1000 : 0));
}

} // namespace backup
