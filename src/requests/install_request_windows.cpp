// Creates the service request windows once and registers their commands.
#include "requests/install_request_windows.h"

#include "requests/completion_dialog.h"
#include "requests/employees_window.h"
#include "requests/journal_window.h"
#include "requests/registration_window.h"

namespace requests {

// Each window is created here once with new and handed back as a raw pointer. The journal is built
// after the completion dialog and the editor because it receives both. The command lambdas capture
// the pointers by value, so every press of a command reaches the same instance.
RequestWindows installRequestWindows(const shell::ShellContext& ctx) {
    RequestWindows w;
    w.registration = new TForm38(ctx);
    w.completion = new TForm41(ctx);
    w.editor = new TForm44(ctx);
    w.journal = new TForm40(ctx, w.completion, w.editor);
    w.employees = new TForm43(ctx);
    TForm38* registration = w.registration;
    TForm40* journal = w.journal;
    TForm43* employees = w.employees;
    ctx.commands.add(shell::CommandId::NewRequest, [registration] { registration->openNew(); });
    ctx.commands.add(shell::CommandId::RequestForEntrance,
                     [registration] { registration->openForCurrentEntrance(); });
    ctx.commands.add(shell::CommandId::RequestJournal, [journal] { journal->open(); });
    ctx.commands.add(shell::CommandId::Employees, [employees] { employees->open(); });
    return w;
}

} // namespace requests
