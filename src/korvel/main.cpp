// korvel: the intercom-service workstation.
#include "korvel/window_installers.h"
#include "platform/cli/program_help.h"
#include "platform/db/connection_settings.h"
#include "platform/db/error.h"
#include "platform/db/failure_text.h"
#include "platform/files/safe_file.h"
#include "platform/settings/app_paths.h"
#include "platform/ui/background_job.h"
#include "platform/ui/gap_probe.h"
#include "platform/ui/guarded.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_translations.h"
#include "platform/ui/statement_wait.h"
#include "setup/register_origin.h"
#include "setup/schema_version_check.h"
#include "shell/base/command_registry.h"
#include "shell/core/workstation.h"
#include "shell/windows/guarded_application.h"
#include "shell/windows/main_window.h"
#include "shell/windows/workstation_files.h"

#include <QDir>
#include <QMessageBox>
#include <QTimer>

namespace {

// What "korvel --help" prints and the manual page korvel(1) is made of.
cli::ProgramHelp programHelp() {
    cli::ProgramHelp help;
    help.program = QStringLiteral("korvel");
    help.summary = QStringLiteral("the intercom-service workstation");
    help.usage = {QString(), QStringLiteral("--help | --version")};
    help.description = QStringLiteral(
        "Korvel is the desktop workstation of a company that installs and services door-entry intercoms: "
        "the register of subscribers, payment notices with a barcode and a QR code, payments by hand, by "
        "barcode scanner and from bank files, registers for banks, debtors and repair requests. Its "
        "windows are in Russian. Several workstations may share one database.\n\n"
        "It connects to the database my on localhost:5432 as the user postgres, unless a libpq service "
        "named korvel says otherwise; the database is prepared with korvelctl init-db. On the first start "
        "the administrator logs in with the master code and then adds the operators' passwords. F1 "
        "opens the manual at the page of the window in use.");
    help.sections.push_back({QStringLiteral("Options"),
                             {},
                             {{QStringLiteral("--help"), QStringLiteral("print this help and exit")},
                              {QStringLiteral("--version"), QStringLiteral("print the version and exit")}}});
    help.sections.push_back(
        {QStringLiteral("Files"),
         {},
         {{QStringLiteral("~/.config/korvel/dat.ini"), QStringLiteral("the workstation's settings")},
          {QStringLiteral("~/.local/share/korvel"),
           QStringLiteral("the user's report templates, contract template and logo, copied from "
                          "/usr/share/korvel on the first start")},
          {QStringLiteral("~/.pg_service.conf"),
           QStringLiteral("the libpq service korvel: another server, database or user")}}});
    help.sections.push_back(
        {QStringLiteral("Environment"),
         {},
         {{QStringLiteral("XDG_CONFIG_HOME, XDG_DATA_HOME"),
           QStringLiteral("move ~/.config and ~/.local/share")},
          {QStringLiteral("PGSERVICEFILE"), QStringLiteral("the file of the libpq service korvel")},
          {QStringLiteral("KORVEL_GAP_PROBE"),
           QStringLiteral("ms[,file]: log every gap of the window thread's event loop longer than ms "
                          "milliseconds, with the call stacks taken during it and the windows shown, to "
                          "the file (appended) or the standard error")}}});
    help.sections.push_back(
        {QStringLiteral("See also"), QStringLiteral("korvelctl(1), korvel-restore(1)"), {}});
    return help;
}

} // namespace

int main(int argc, char** argv) {
    // --help and --version answer without a display and without opening any window.
    if (const std::optional<int> answered =
            cli::answerInfoRequest(programHelp(), cli::argumentsOf(argc, argv)))
        return *answered;
    shell::GuardedApplication application(argc, argv);
    // KORVEL_GAP_PROBE=<ms>[,<file>]: every gap of the event loop over ms logged with the stacks
    // of the GUI thread taken during it (bench/session runs the program so).
    const std::unique_ptr<ui::GapProbe> gapProbe = ui::GapProbe::fromEnvironment();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Qt's own dialogs (colour, file) in Russian; without the translations they stay English.
    ui::installQtTranslations(application);
    application.setWindowIcon(shell::programIcon());
    application.setDesktopFileName(QStringLiteral("korvel"));
    // The window system shows every window's title followed by " — Корвел", so that the task bar
    // tells the program's windows from others; the titles themselves stay as they are.
    application.setApplicationDisplayName(QStringLiteral("Корвел"));

    // dat.ini and the templates: beside the executable in a build or a portable copy, in the
    // user's folders when installed (the shipped templates copied there on the first start).
    ui::QtDialogs dialogs;
    shell::reportSettingsWriteFailures(dialogs);
    // A list's rows read whole and its sorts are made by workers behind the progress window.
    ui::runDataSetLongWorkInJobs();
    const settings::AppPaths paths = settings::AppPaths::forThisProgram();
    shell::prepareWorkstationFiles(paths, dialogs);
    // What a killed run left half written on a stick or a share goes now, whatever its name.
    files::keepPartialFileRecord(QDir(paths.dataDir()).filePath(QStringLiteral(".partial-files")));

    // The one session, with the fixed settings. A server that cannot be reached ends the program
    // with where it was looked for, the connection library's message and what to check.
    auto session = std::make_unique<db::Session>();
    const db::ConnectionSettings settings = session->settings();
    // What stops the start before the workstation exists is said in one box, and the program ends.
    const auto refuseToStart = [](const QString& text) {
        QMessageBox box(QMessageBox::Critical, ui::kFailureCaption, text, QMessageBox::Ok);
        ui::execModal(box);
        return 1;
    };
    try {
        session->open();
    } catch (const db::Error& e) {
        return refuseToStart(db::connectionFailureText(e, settings));
    }
    // A register that another set-up made is not worked on until `korvelctl adopt` took it over.
    try {
        if (setup::RegisterOrigin::of(*session) == setup::RegisterOrigin::Kind::Foreign)
            return refuseToStart(setup::RegisterOrigin::foreignText(settings.database));
        // A register of another schema version: an older one is brought up to date by init-db, a
        // newer one needs a newer program.
        const QString outdated = setup::SchemaVersionCheck::refusal(*session, settings.database);
        if (!outdated.isEmpty())
            return refuseToStart(outdated);
    } catch (const db::Error& e) {
        return refuseToStart(db::failureText(e));
    }

    shell::Workstation workstation(std::move(session), paths.iniPath(), paths.dataDir());
    workstation.setProgramsDir(settings::AppPaths::programsDir());
    // A statement kept waiting (a row another workstation holds) shows a busy cursor, then a
    // window that cancels it.
    ui::StatementWait statementWait(workstation.session());
    application.setFailureHandler(
        [&dialogs](const QString& text) { dialogs.message(ui::kFailureCaption, text); });
    shell::CommandRegistry commands;
    shell::MainWindow mainWindow(workstation, dialogs, commands);
    // A database without the register (the schema not made yet) is told how to get one.
    const auto listFailureText = [&settings](const db::Error& e) {
        return db::failureKind(e) == db::FailureKind::NoRegister ? db::noRegisterText(settings.database)
                                                                 : db::failureText(e);
    };
    try {
        korvel::installWindows(mainWindow.context());
    } catch (const db::Error& e) {
        return refuseToStart(listFailureText(e));
    }

    // For the install test: KORVEL_QUIT_AT_LOGIN=1 answers the login with its close box as soon
    // as it shows, so the whole start-up and shutdown run and the program ends.
    if (qEnvironmentVariable("KORVEL_QUIT_AT_LOGIN") == QLatin1String("1"))
        QTimer::singleShot(0, &application, [] {
            if (QWidget* login = QApplication::activeModalWidget())
                login->close();
        });
    // The main lists are read after the login; a failure then ends the program in the same way.
    mainWindow.start();
    if (const db::Error* failure = mainWindow.listFailure())
        return refuseToStart(listFailureText(*failure));
    if (mainWindow.isClosed())
        return 0; // the login was cancelled
    const int status = application.exec();
    if (const db::Error* failure = mainWindow.listFailure())
        return refuseToStart(listFailureText(*failure));
    return status;
}
