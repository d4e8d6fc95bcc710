// The progress window of a backup or a restore: the programs' lines, the time gone, and Cancel.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace backup {

class ToolJob;

// Follows a job: shows each line it reports (objectName "Log"), the time since it started
// ("Elapsed") and "Отмена" ("CancelButton"). Cancel, Escape and the close box all ask the job to
// cancel and keep the window open until it has ended; the window closes itself when the job
// ends (accepted when it succeeded). The result is for the caller to tell.
class JobProgressDialog : public QDialog {
    Q_OBJECT
public:
    JobProgressDialog(const QString& caption, QWidget* parent = nullptr);

    // Starts the job and follows it. The job outlives this call; the window does not own it.
    void run(ToolJob* job);

    // "Прошло времени: 0:01:05"
    static QString elapsedText(qint64 seconds);

public slots:
    void reject() override;

private:
    void onFinished();
    void updateElapsed();

    QPlainTextEdit* m_log;
    QLabel* m_elapsed;
    QPushButton* m_cancel;
    QTimer* m_timer;
    QElapsedTimer m_clock;
    QPointer<ToolJob> m_job;
};

} // namespace backup
