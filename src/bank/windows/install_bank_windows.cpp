// Registers the bank exchange windows' commands; each window is made when first opened.
#include "bank/windows/install_bank_windows.h"

#include "bank/windows/accepted_files_window.h"
#include "bank/windows/import_window.h"
#include "bank/windows/scanner_window.h"
#include "shell/base/window_on_demand.h"

namespace bank {

void installBankWindows(const shell::ShellContext& ctx) {
    shell::addWindowOnDemand<ScannerWindow>(ctx, shell::CommandId::ScannerPayment);
    shell::addWindowOnDemand<ImportWindow>(ctx, shell::CommandId::PaymentImport);
    shell::addWindowOnDemand<AcceptedFilesWindow>(ctx, shell::CommandId::AcceptedFiles);
}

} // namespace bank
