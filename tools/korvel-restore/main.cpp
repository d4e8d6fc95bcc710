// korvel-restore: restores the workstation's database from a backup file, with a window.
//
//     korvel-restore [--database NAME]
//
// The database is the one the workstation uses ("my", or the database of the korvel libpq
// service) unless --database names another.
#include "backup/windows/restore_window.h"
#include "platform/cli/program_help.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_translations.h"

#include <QApplication>
#include <QTextStream>

namespace {

// What "korvel-restore --help" prints and the manual page korvel-restore(1) is made of.
cli::ProgramHelp programHelp() {
    cli::ProgramHelp help;
    help.program = QStringLiteral("korvel-restore");
    help.summary = QStringLiteral("restore the Korvel workstation's database from a backup");
    help.usage = {QStringLiteral("[--database NAME]"), QStringLiteral("--help | --version")};
    help.description = QStringLiteral(
        "korvel-restore shows a window in which the operator chooses a backup file made by the "
        "workstation or by korvelctl backup, and restores the database from it. The backup is restored "
        "into a new database first; only when that succeeded are the names swapped, and the database "
        "as it was is kept as NAME_before_<date>. The workstation starts it from its menu.");
    help.sections.push_back(
        {QStringLiteral("Options"),
         {},
         {{QStringLiteral("--database NAME"),
           QStringLiteral(
               "the database to restore (default my, or the database of the libpq service korvel)")},
          {QStringLiteral("--help"), QStringLiteral("print this help and exit")},
          {QStringLiteral("--version"), QStringLiteral("print the version and exit")}}});
    help.sections.push_back({QStringLiteral("See also"), QStringLiteral("korvel(1), korvelctl(1)"), {}});
    return help;
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered =
            cli::answerInfoRequest(programHelp(), cli::argumentsOf(argc, argv)))
        return *answered;
    QApplication app(argc, argv);
    ui::installQtTranslations(app);
    app.setApplicationDisplayName(QStringLiteral("Корвел"));
    db::ConnectionSettings target;
    const QStringList args = QApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--database") && i + 1 < args.size()) {
            target.database = args[++i];
        } else {
            QTextStream(stderr) << cli::helpText(programHelp());
            return 2;
        }
    }
    ui::QtDialogs dialogs; // parented to the active window: the restore window or its progress
    backup::RestoreWindow window(target, dialogs);
    ui::execModal(window);
    return 0;
}
