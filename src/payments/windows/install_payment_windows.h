// Creation of the payment windows and registration of the main window's payment commands.
#pragma once

namespace shell {
class Workstation;
}
namespace shell {
struct ShellContext;
}
namespace ui {
class Dialogs;
}

namespace payments {

class PaymentEntryWindow;
class PaymentsJournalWindow;
class ArchivesWindow;

struct PaymentWindows {
    PaymentEntryWindow* entry;
    PaymentsJournalWindow* journal;
    ArchivesWindow* archives;
};

// Creates the entry window, the journal and the archives window (parented to ctx.mainWindow) and
// registers ManualPayment, PaymentsJournal, Archives and ArchiveRegister. Other windows open the
// journal by running PaymentsJournal.
PaymentWindows installPaymentWindows(const shell::ShellContext& ctx);

// "Архивирование реестра платежей": asks, archives the register under today's month, and says how
// it went.
void archiveRegister(shell::Workstation& workstation, ui::Dialogs& dialogs);

} // namespace payments
