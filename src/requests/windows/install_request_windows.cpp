// Registers the service request commands; each window is made when first opened.
#include "requests/windows/install_request_windows.h"

#include "requests/windows/completion_dialog.h"
#include "requests/windows/employees_window.h"
#include "requests/windows/journal_window.h"
#include "requests/windows/registration_window.h"

namespace requests {

// Every handle is set up before any command is added, so each command captures a handle that
// already exists; per the header, no window is built here, only when first asked for.
RequestWindows installRequestWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    RequestWindows w;
    w.registration = shell::windowOnDemand<RequestRegistrationWindow>(ctx);
    w.completion = shell::windowOnDemand<CompletionDialog>(ctx);
    w.editor = shell::windowOnDemand<RequestTextEditor>(ctx);
    // The journal completes and edits its requests in the two dialogs above.
    w.journal = shell::OnDemand<RequestJournalWindow>(
        ctx.commands, [ctx, completion = w.completion, editor = w.editor] {
            return new RequestJournalWindow(ctx, completion, editor);
        });
    w.employees = shell::windowOnDemand<EmployeesWindow>(ctx);
    // A copy is captured instead of a reference to w, because w is a local that is returned by
    // value and would no longer exist when a command runs.
    const shell::OnDemand<RequestRegistrationWindow> registration = w.registration;
    ctx.commands.add(CommandId::NewRequest, [registration] { registration->openNew(); });
    ctx.commands.add(CommandId::RequestForEntrance,
                     [registration] { registration->openForCurrentEntrance(); });
    // Both windows open through their own open call; the journal's shows it modally.
    shell::addWindowOnDemand(ctx, CommandId::RequestJournal, w.journal,
                             [](RequestJournalWindow* journal) { journal->open(); });
    shell::addWindowOnDemand(ctx, CommandId::Employees, w.employees,
                             [](EmployeesWindow* employees) { employees->open(); });
    return w;
}

} // namespace requests
