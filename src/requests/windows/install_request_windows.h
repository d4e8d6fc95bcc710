// Creates the service request windows once and registers their commands.
#pragma once

#include "shell/base/shell_context.h"

namespace requests {

class RequestRegistrationWindow;
class RequestJournalWindow;
class CompletionDialog;
class EmployeesWindow;
class RequestTextEditor;

struct RequestWindows {
    RequestRegistrationWindow* registration = nullptr;
    RequestJournalWindow* journal = nullptr;
    CompletionDialog* completion = nullptr;
    RequestTextEditor* editor = nullptr;
    EmployeesWindow* employees = nullptr;
};

RequestWindows installRequestWindows(const shell::ShellContext& ctx);

} // namespace requests
