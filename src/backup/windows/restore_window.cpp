/*
 * Lets the operator pick a backup file and restore it over the target database. choose() fills the
 * path from an open dialog. restore() checks the path and asks for confirmation, naming what the
 * current database will be saved as. It then builds a DatabaseRestore and hands it to the child
 * progress window. showResult() reports the outcome either at once, when the job refused in
 * start(), or on the job's finished() signal. m_job keeps the last job alive after it ends, for
 * lastRestore() and for the result.
 */
#include "backup/windows/restore_window.h"

#include "backup/core/database_restore.h"
#include "backup/windows/job_progress_dialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace backup {

RestoreWindow::RestoreWindow(db::ConnectionSettings target, ui::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_target(std::move(target)), m_dialogs(dialogs), m_file(new QLineEdit(this)),
      m_restore(new QPushButton(QStringLiteral("Восстановить"), this)),
      m_progress(new JobProgressDialog(QStringLiteral("Восстановление базы из резервной копии"), this)) {
    setObjectName(QStringLiteral("RestoreWindow"));
    setWindowTitle(QStringLiteral("Восстановление базы из резервной копии"));
    resize(560, 180);
    // The server the korvel service names is libpq's to find: named as the service.
    const QString server = m_target.host.isEmpty() || m_target.port == 0
                               ? QStringLiteral("сервер службы %1").arg(m_target.service)
                               : QStringLiteral("сервер %1, порт %2").arg(m_target.host).arg(m_target.port);
    auto* database = new QLabel(QStringLiteral("База данных: %1 (%2)").arg(m_target.database, server), this);
    database->setObjectName(QStringLiteral("DatabaseLabel"));
    auto* note = new QLabel(QStringLiteral("Перед восстановлением закройте программу на всех рабочих местах. "
                                           "Текущая база будет сохранена под именем %1_before_<дата_время>.")
                                .arg(m_target.database),
                            this);
    note->setWordWrap(true);
    m_file->setObjectName(QStringLiteral("FileEdit"));
    auto* choose = new QPushButton(QStringLiteral("Выбрать..."), this);
    choose->setObjectName(QStringLiteral("ChooseButton"));
    m_restore->setObjectName(QStringLiteral("RestoreButton"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    // No button takes Enter through focus. The restore button alone is the default, so Enter
    // pressed in the file field starts a restore.
    choose->setAutoDefault(false);
    close->setAutoDefault(false);
    m_restore->setAutoDefault(false);
    m_restore->setDefault(true); // Enter restores, once

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Файл резервной копии:"), this));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(choose);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(database);
    layout->addWidget(note);
    layout->addLayout(fileRow);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(choose, &QPushButton::clicked, this, &RestoreWindow::choose);
    connect(m_restore, &QPushButton::clicked, this, &RestoreWindow::restore);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

RestoreWindow::~RestoreWindow() = default;

void RestoreWindow::choose() {
    const QString file =
        m_dialogs.openFile(QStringLiteral("Файл резервной копии"), QStringLiteral("backup|*.backup"));
    if (!file.isEmpty())
        m_file->setText(file);
}

void RestoreWindow::restore() {
    // A second Restore while a job is running is ignored.
    if (m_job && m_job->isRunning())
        return;
    const QString file = m_file->text().trimmed();
    if (file.isEmpty()) {
        m_dialogs.message(ui::kFailureCaption, QStringLiteral("Выберите файл резервной копии"));
        return;
    }
    // The time is taken once, before the question, so previousNameFor() and setStamp() below both
    // use the same moment.
    const QDateTime moment = QDateTime::currentDateTime();
    const QString previous = DatabaseRestore::previousNameFor(m_target.database, moment);
    if (!m_dialogs.question(QStringLiteral("Внимание"),
                            QStringLiteral("Восстановить базу %1 из файла\n%2?\nТекущая база будет сохранена "
                                           "под именем %3.")
                                .arg(m_target.database, file, previous)))
        return;
    // Replacing m_job destroys the previous job, which the check above shows has already ended.
    m_job = std::make_unique<DatabaseRestore>(m_target, file);
    m_job->setToolDirectories(m_toolDirectories);
    m_job->setStamp(moment); // the name the question gave
    m_progress->run(m_job.get());
    // The job ended inside start(), before any program ran, so there is no progress to show, only
    // the result.
    if (!m_job->isRunning()) {
        showResult();
        return;
    }
    // Connected after run(), so the progress window's own onFinished() runs first and the window
    // has closed when the message appears.
    connect(m_job.get(), &ToolJob::finished, this, &RestoreWindow::showResult);
    m_dialogs.showModal(m_progress);
}

void RestoreWindow::showResult() {
    const JobResult& r = m_job->result();
    m_dialogs.message(resultCaption(r.outcome), r.message);
}

} // namespace backup
