// Creates the bank exchange windows once and registers their commands.
#include "bank/windows/install_bank_windows.h"

#include "bank/windows/accepted_files_window.h"
#include "bank/windows/import_window.h"
#include "bank/windows/scanner_window.h"
#include "shell/base/shell_context.h"

namespace bank {

void installBankWindows(const shell::ShellContext& ctx) {
    ui::Dialogs& dialogs = ctx.dialogs;
    auto* scanner = new ScannerWindow(ctx);
    ctx.commands.add(shell::CommandId::ScannerPayment, [&dialogs, scanner] { dialogs.showModal(scanner); });
    auto* import = new ImportWindow(ctx);
    ctx.commands.add(shell::CommandId::PaymentImport, [&dialogs, import] { dialogs.showModal(import); });
    auto* files = new AcceptedFilesWindow(ctx);
    ctx.commands.add(shell::CommandId::AcceptedFiles, [&dialogs, files] { dialogs.showModal(files); });
}

} // namespace bank
