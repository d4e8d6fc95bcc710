// The window of the restore program korvel-restore: choose a backup, restore, see the result.
#pragma once

#include "platform/db/connection_settings.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;

namespace ui {
class Dialogs;
}

namespace backup {

class DatabaseRestore;
class JobProgressDialog;

// Names the database it restores (and its server), takes a backup file typed into "FileEdit" or
// chosen with "ChooseButton" (filter "backup|*.backup"), and on "RestoreButton" (the default
// button) asks once more and runs the restore in the progress window; the result is told as
// "Успех" or "Ошибка". "CloseButton" and Escape close it.
class RestoreWindow : public QDialog {
    Q_OBJECT
public:
    RestoreWindow(db::ConnectionSettings target, ui::Dialogs& dialogs, QWidget* parent = nullptr);
    ~RestoreWindow() override;

    // Directories searched for pg_restore first (tests); by default those of the server's version.
    void setToolDirectories(const QStringList& directories) { m_toolDirectories = directories; }
    const DatabaseRestore* lastRestore() const { return m_job.get(); }

private:
    void choose();
    void restore();
    void showResult();

    db::ConnectionSettings m_target;
    ui::Dialogs& m_dialogs;
    QStringList m_toolDirectories;
    QLineEdit* m_file;
    QPushButton* m_restore;
    JobProgressDialog* m_progress;
    std::unique_ptr<DatabaseRestore> m_job;
};

} // namespace backup
