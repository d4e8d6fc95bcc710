// Creates the service request windows once and registers their commands.
#include "requests/install_request_windows.h"

#include "requests/completion_dialog.h"
#include "requests/employees_window.h"
#include "requests/journal_window.h"
#include "requests/registration_window.h"

namespace requests {

RequestWindows installRequestWindows(app::ShellContext& ctx) {
    RequestWindows w;
    w.registration = new TForm38(ctx, ctx.mainWindow);
    w.completion = new TForm41(ctx, ctx.mainWindow);
    w.editor = new TForm44(ctx, ctx.mainWindow);
    w.journal = new TForm40(ctx, w.completion, w.editor, ctx.mainWindow);
    w.employees = new TForm43(ctx, ctx.mainWindow);
    TForm38* registration = w.registration;
    TForm40* journal = w.journal;
    TForm43* employees = w.employees;
    ctx.commands.add(QStringLiteral("newRequest"), [registration] { registration->openNew(); });
    ctx.commands.add(QStringLiteral("requestForEntrance"),
                     [registration] { registration->openForCurrentEntrance(); });
    ctx.commands.add(QStringLiteral("requestJournal"), [journal] { journal->open(); });
    ctx.commands.add(QStringLiteral("employees"), [employees] { employees->open(); });
    return w;
}

} // namespace requests
