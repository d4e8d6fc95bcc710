// Creation of the bank exchange windows and registration of the main window's commands that open them.
#pragma once

namespace shell {
struct ShellContext;
}

namespace bank {

// Registers the commands ScannerPayment, PaymentImport and AcceptedFiles; ScannerWindow, ImportWindow and
// AcceptedFilesWindow are each made (parented to the main window) when their command first runs, and kept.
void installBankWindows(const shell::ShellContext& ctx);

} // namespace bank
