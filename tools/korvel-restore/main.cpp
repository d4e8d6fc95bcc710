// korvel-restore: restores the workstation's database from a backup file, with a window.
//
//     korvel-restore [--database NAME]
//
// The database is the one the workstation uses ("my", or the database of the korvel libpq
// service) unless --database names another.
#include "backup/windows/restore_window.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_translations.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::installQtTranslations(app);
    db::ConnectionSettings target;
    const QStringList args = QApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--database") && i + 1 < args.size()) {
            target.database = args[++i];
        } else {
            QTextStream(stderr) << "usage: korvel-restore [--database NAME]\n";
            return 2;
        }
    }
    ui::QtDialogs dialogs; // parented to the active window: the restore window or its progress
    backup::RestoreWindow window(target, dialogs);
    window.exec();
    return 0;
}
