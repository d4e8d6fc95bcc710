// Creates the bank exchange windows once and registers their commands.
#include "bank/windows/install_bank_windows.h"

#include "bank/windows/accepted_files_window.h"
#include "bank/windows/import_window.h"
#include "bank/windows/scanner_window.h"

namespace bank {

void installBankWindows(app::ShellContext& ctx) {
    ui::Dialogs& dialogs = ctx.dialogs;
    auto* scanner = new TForm23(ctx, ctx.mainWindow);
    ctx.commands.add(QStringLiteral("scannerPayment"), [&dialogs, scanner] { dialogs.showModal(scanner); });
    // Each opening of the import window works in a staging table of its own, made first.
    auto* import = new TForm24(ctx, ctx.mainWindow);
    ctx.commands.add(QStringLiteral("paymentImport"), [&dialogs, import] {
        if (import->prepare())
            dialogs.showModal(import);
    });
    auto* files = new TForm15(ctx, ctx.mainWindow);
    ctx.commands.add(QStringLiteral("acceptedFiles"), [&dialogs, files] { dialogs.showModal(files); });
}

} // namespace bank
