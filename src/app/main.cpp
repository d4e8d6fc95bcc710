// korvel: the intercom-service workstation.
#include "app/core/workstation.h"
#include "app/shell/command_registry.h"
#include "app/window_installers.h"
#include "app/windows/guarded_application.h"
#include "app/windows/main_window.h"
#include "platform/db/error.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_translations.h"

#include <QDir>
#include <QMessageBox>

int main(int argc, char** argv) {
    app::GuardedApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Qt's own dialogs (colour, file) in Russian; without the translations they stay English.
    ui::installQtTranslations(application);
    const QString appDir = QCoreApplication::applicationDirPath();

    // The one session, with the fixed settings. A server that cannot be reached ends the program
    // with the connection library's own message.
    auto session = std::make_unique<db::Session>();
    try {
        session->open();
    } catch (const db::Error& e) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), e.message(), QMessageBox::Ok);
        box.exec();
        return 1;
    }

    app::Workstation workstation(std::move(session), QDir(appDir).filePath(QStringLiteral("dat.ini")), appDir);
    ui::QtDialogs dialogs;
    application.setFailureHandler([&dialogs](const QString& text) { dialogs.message(QStringLiteral("Ошибка"), text); });
    shell::CommandRegistry commands;
    app::MainWindow mainWindow(workstation, dialogs, commands);
    try {
        app::installWindows(mainWindow.context());
        workstation.openLists();
    } catch (const db::Error& e) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), e.message(), QMessageBox::Ok);
        box.exec();
        return 1;
    }

    mainWindow.start();
    if (mainWindow.isClosed())
        return 0; // the login was cancelled
    return application.exec();
}
