// The workstation's backup and restore commands.
#pragma once

#include <QString>

namespace shell {
struct ShellContext;
}

namespace backup {

// The restore program, laid beside the workstation's executable (bin/ when installed).
inline const QString kRestoreProgram = QStringLiteral("korvel-restore");

// Registers Backup ("Создание резервной копии базы": the save dialog, then pg_dump in the progress
// window, then "Успех" or "Ошибка") and Restore ("Востановление базы из резервной копии": starts
// korvel-restore for the workstation's database and closes the main window, but only when the
// program started; otherwise says which program could not be started).
void installBackupCommands(const shell::ShellContext& ctx);

// Where the restore program is: beside the executable (the directory given), else in PATH;
// the path beside the executable when it is in neither.
QString restoreProgramPath(const QString& appDir);

} // namespace backup
