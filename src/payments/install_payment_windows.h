// Creation of the payment windows and registration of the main window's payment commands.
#pragma once

namespace app {
struct ShellContext;
class Workstation;
} // namespace app
namespace ui {
class Dialogs;
}

namespace payments {

class TForm17;
class TForm18;
class TForm31;

struct PaymentWindows {
    TForm17* entry;
    TForm18* journal;
    TForm31* archives;
};

// Creates the entry window, the journal and the archives window (parented to ctx.mainWindow) and
// registers "manualPayment", "paymentsJournal", "archives" and "archiveRegister". Other windows
// open the journal by running "paymentsJournal".
PaymentWindows installPaymentWindows(app::ShellContext& ctx);

// "Архивирование реестра платежей": asks, archives the register under today's month, and says how
// it went.
void archiveRegister(app::Workstation& workstation, ui::Dialogs& dialogs);

} // namespace payments
