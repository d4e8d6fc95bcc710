// The help, about, calendar and calculator commands; the windows are made when first opened.
#include "accessories/windows/install_accessories.h"

#include "accessories/core/desktop_calculator.h"
#include "accessories/core/help_manual.h"
#include "accessories/windows/about_window.h"
#include "accessories/windows/calendar_window.h"
#include "accessories/windows/manual_window.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>

namespace accessories {

namespace {

// F1 in any window but the main one (whose "Справка" has the key) opens the manual at the page of
// that window: the first window up from the focus that the manual tells of.
class ManualKey : public QObject {
public:
    ManualKey(ui::Dialogs& dialogs, QWidget* mainWindow, QObject* parent)
        : QObject(parent), m_dialogs(dialogs), m_mainWindow(mainWindow) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        QWidget* window = QApplication::activeWindow();
        if (!window || window == m_mainWindow || window->objectName() == QLatin1String("ManualWindow"))
            return false;
        QString page = QStringLiteral("index.html");
        for (QWidget* w = window; w && page == QLatin1String("index.html"); w = w->parentWidget())
            page = manualPageOf(w->window()->objectName());
        openManual(m_dialogs, QCoreApplication::applicationDirPath(), page);
        return true;
    }

private:
    ui::Dialogs& m_dialogs;
    QWidget* m_mainWindow;
};

} // namespace

bool openManual(ui::Dialogs& dialogs, const QString& applicationDir, const QString& page) {
    const QString manual = findManual(applicationDir);
    if (manual.isEmpty()) {
        dialogs.message(ui::kFailureCaption,
                        QStringLiteral("Не найдено руководство пользователя:\n%1")
                            .arg(QDir::toNativeSeparators(manualCandidates(applicationDir).first())));
        return false;
    }
    // One window for the program's life (the dialogs live as long), made anew only when the
    // manual is found elsewhere.
    static QPointer<ManualWindow> window;
    const QString folder = QFileInfo(manual).absolutePath();
    if (window && window->folder() != folder)
        delete window;
    if (!window) {
        window = new ManualWindow(dialogs, folder);
        window->setAttribute(Qt::WA_QuitOnClose, false);
    }
    window->showPage(page.isEmpty() ? QStringLiteral("index.html") : page);
    return true;
}

AccessoryWindows installAccessories(const shell::ShellContext& context) {
    AccessoryWindows w;
    w.about = shell::addWindowOnDemand(context, shell::CommandId::About,
                                       shell::windowOnDemand<AboutWindow>(context),
                                       [](AboutWindow* about) { about->open(); });
    w.calendar = shell::addWindowOnDemand(context, shell::CommandId::Calendar,
                                          shell::windowOnDemand<CalendarWindow>(context),
                                          [](CalendarWindow* calendar) { calendar->open(); });
    ui::Dialogs& dialogs = context.dialogs;
    // Lives as long as the main window (a window shown alone in a test has no manual key).
    if (context.mainWindow)
        qApp->installEventFilter(new ManualKey(dialogs, context.mainWindow, context.mainWindow));
    context.commands.add(shell::CommandId::Help,
                         [&dialogs] { openManual(dialogs, QCoreApplication::applicationDirPath()); });
    context.commands.add(shell::CommandId::Calculator,
                         [&dialogs] { ui::guarded(dialogs, [&] { startCalculator(); }); });
    return w;
}

} // namespace accessories
