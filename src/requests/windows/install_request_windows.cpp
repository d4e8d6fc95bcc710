// Creates the service request windows once and registers their commands.
#include "requests/windows/install_request_windows.h"

#include "requests/windows/completion_dialog.h"
#include "requests/windows/employees_window.h"
#include "requests/windows/journal_window.h"
#include "requests/windows/registration_window.h"

namespace requests {

RequestWindows installRequestWindows(const shell::ShellContext& ctx) {
    RequestWindows w;
    w.registration = new RequestRegistrationWindow(ctx);
    w.completion = new CompletionDialog(ctx);
    w.editor = new RequestTextEditor(ctx);
    w.journal = new RequestJournalWindow(ctx, w.completion, w.editor);
    w.employees = new EmployeesWindow(ctx);
    RequestRegistrationWindow* registration = w.registration;
    RequestJournalWindow* journal = w.journal;
    EmployeesWindow* employees = w.employees;
    ctx.commands.add(shell::CommandId::NewRequest, [registration] { registration->openNew(); });
    ctx.commands.add(shell::CommandId::RequestForEntrance,
                     [registration] { registration->openForCurrentEntrance(); });
    ctx.commands.add(shell::CommandId::RequestJournal, [journal] { journal->open(); });
    ctx.commands.add(shell::CommandId::Employees, [employees] { employees->open(); });
    return w;
}

} // namespace requests
