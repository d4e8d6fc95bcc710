// Registers the service request commands; each window is made when first opened.
#pragma once

#include "shell/base/window_on_demand.h"

namespace requests {

class RequestRegistrationWindow;
class RequestJournalWindow;
class CompletionDialog;
class EmployeesWindow;
class RequestTextEditor;

// Each made (parented to the main window) when first asked for, and kept.
struct RequestWindows {
    shell::OnDemand<RequestRegistrationWindow> registration;
    shell::OnDemand<RequestJournalWindow> journal;
    shell::OnDemand<CompletionDialog> completion;
    shell::OnDemand<RequestTextEditor> editor;
    shell::OnDemand<EmployeesWindow> employees;
};

RequestWindows installRequestWindows(const shell::ShellContext& ctx);

} // namespace requests
