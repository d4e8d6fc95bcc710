#include "backup/windows/install_backup_commands.h"

#include "backup/core/database_backup.h"
#include "backup/windows/job_progress_dialog.h"
#include "platform/ui/guarded.h"
#include "platform/ui/window_color.h"
#include "shell/base/window_on_demand.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <memory>

namespace backup {

namespace {

const QString kBackupFilter = QStringLiteral("backup|*.backup");

// Runs one backup at a time: the file, the progress window, the result.
class BackupCommand : public QObject {
public:
    BackupCommand(const shell::ShellContext& ctx, QObject* parent)
        : QObject(parent), m_ctx(ctx),
          m_dialog(new JobProgressDialog(QStringLiteral("Создание резервной копии базы"), ctx.mainWindow)) {}
    ~BackupCommand() override {
        if (m_dialog && !m_dialog->parent())
            delete m_dialog;
    }

    void run() {
        if (m_job && m_job->isRunning())
            return;
        const QString file = m_ctx.dialogs.saveFile(QString(), kBackupFilter);
        if (file.isEmpty())
            return;
        m_job = std::make_unique<DatabaseBackup>(m_ctx.workstation.session().settings(), file);
        // In the workstation colour as it is now, like the windows the shell paints.
        ui::WindowColor::apply(m_dialog,
                               ui::WindowColor::fromNumber(m_ctx.workstation.settings().colorNumber()));
        m_dialog->run(m_job.get());
        if (!m_job->isRunning()) { // refused before pg_dump ran
            showResult();
            return;
        }
        // After the window's own handler, so the window has closed when the result is shown.
        connect(m_job.get(), &ToolJob::finished, this, &BackupCommand::showResult);
        m_ctx.dialogs.showModal(m_dialog);
    }

private:
    void showResult() {
        const JobResult& r = m_job->result();
        m_ctx.dialogs.message(resultCaption(r.outcome), r.message);
    }

    shell::ShellContext m_ctx;
    QPointer<JobProgressDialog> m_dialog;
    std::unique_ptr<DatabaseBackup> m_job;
};

void startRestoreProgram(const shell::ShellContext& ctx) {
    const QString program = restoreProgramPath(ctx.workstation.programsDir());
    const QStringList arguments{QStringLiteral("--database"), ctx.workstation.session().settings().database};
    if (!QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath())) {
        ctx.dialogs.message(
            ui::kFailureCaption,
            QStringLiteral("Не удалось запустить программу восстановления базы %1").arg(program));
        return;
    }
    // The restore needs the database to itself: this workstation leaves it.
    if (ctx.mainWindow)
        ctx.mainWindow->close();
}

} // namespace

QString restoreProgramPath(const QString& appDir) {
    const QString beside = QDir(appDir).filePath(kRestoreProgram);
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString inPath = QStandardPaths::findExecutable(kRestoreProgram);
    return inPath.isEmpty() ? beside : inPath;
}

void installBackupCommands(const shell::ShellContext& ctx) {
    QObject* owner = ctx.mainWindow ? static_cast<QObject*>(ctx.mainWindow) : &ctx.commands;
    // Made with its progress window when the command first runs.
    const shell::OnDemand<BackupCommand> backup(
        ctx.commands, [ctx, owner] { return new BackupCommand(ctx, owner); },
        QStringLiteral("BackupCommand"));
    ctx.commands.add(shell::CommandId::Backup, [backup] { backup->run(); });
    ctx.commands.add(shell::CommandId::Restore, [ctx] { startRestoreProgram(ctx); });
}

} // namespace backup
