// The help, about, calendar and calculator commands.
#include "accessories/windows/install_accessories.h"

#include "accessories/core/desktop_calculator.h"
#include "accessories/core/help_manual.h"
#include "accessories/windows/about_window.h"
#include "accessories/windows/calendar_window.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace accessories {

namespace {} // namespace

bool openManual(ui::Dialogs& dialogs, const QString& applicationDir) {
    const QString manual = findManual(applicationDir);
    if (manual.isEmpty()) {
        dialogs.message(ui::kFailureCaption,
                        QStringLiteral("Не найдено руководство пользователя:\n%1")
                            .arg(QDir::toNativeSeparators(manualCandidates(applicationDir).first())));
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual))) {
        dialogs.message(ui::kFailureCaption,
                        QStringLiteral("Не удалось открыть руководство пользователя: в системе нет "
                                       "программы для просмотра HTML-страниц.\nОткройте в браузере файл\n%1")
                            .arg(QDir::toNativeSeparators(manual)));
        return false;
    }
    return true;
}

AccessoryWindows installAccessories(const shell::ShellContext& context) {
    AccessoryWindows w;
    w.about = new AboutWindow(context);
    w.calendar = new CalendarWindow(context);
    AboutWindow* about = w.about;
    CalendarWindow* calendar = w.calendar;
    ui::Dialogs& dialogs = context.dialogs;
    context.commands.add(shell::CommandId::About, [about] { about->open(); });
    context.commands.add(shell::CommandId::Calendar, [calendar] { calendar->open(); });
    context.commands.add(shell::CommandId::Help,
                         [&dialogs] { openManual(dialogs, QCoreApplication::applicationDirPath()); });
    context.commands.add(shell::CommandId::Calculator, [&dialogs] {
        try {
            startCalculator();
        } catch (const CalculatorError& e) {
            dialogs.message(ui::kFailureCaption, e.message());
        }
    });
    return w;
}

} // namespace accessories
