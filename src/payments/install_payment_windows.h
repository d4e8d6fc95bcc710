// Creation of the payment windows and registration of the main window's payment commands.
#pragma once

namespace app {
class Workstation;
}
namespace shell {
struct ShellContext;
}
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
// registers ManualPayment, PaymentsJournal, Archives and ArchiveRegister. Other windows open the
// journal by running PaymentsJournal.
PaymentWindows installPaymentWindows(const shell::ShellContext& ctx);

// "Архивирование реестра платежей": asks, archives the register under today's month, and says how
// it went.
void archiveRegister(app::Workstation& workstation, ui::Dialogs& dialogs);

} // namespace payments
