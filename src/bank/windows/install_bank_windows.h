// Creation of the bank exchange windows and registration of the main window's commands that open them.
#pragma once

namespace shell {
struct ShellContext;
}

namespace bank {

// Creates ScannerWindow, ImportWindow and AcceptedFilesWindow (parented to the main window) and registers
// the commands ScannerPayment, PaymentImport and AcceptedFiles.
void installBankWindows(const shell::ShellContext& ctx);

} // namespace bank
