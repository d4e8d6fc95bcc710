// Creates the debtors list and the debt status window once and registers their commands.
#pragma once

namespace shell {
struct ShellContext;
}

namespace debts {

class DebtorsWindow;
class DebtStatusWindow;

struct DebtWindows {
    DebtorsWindow* debtors;
    DebtStatusWindow* status;
};

// "Должники" opens the debtors list; "Просмотр информации по задолжености абонента" the debt
// status of the subscriber current in the main window's list.
DebtWindows installDebtWindows(const shell::ShellContext& context);

} // namespace debts
