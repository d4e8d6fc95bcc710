// Creation of the bank exchange windows and registration of the main window's commands that open them.
#pragma once

namespace app {
struct ShellContext;
}

namespace bank {

// Creates TForm23, TForm24 and TForm15 (parented to the main window) and registers
// "scannerPayment", "paymentImport" and "acceptedFiles".
void installBankWindows(app::ShellContext& ctx);

} // namespace bank
