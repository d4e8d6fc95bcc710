// Creation of the payment windows and registration of the main window's payment commands.
#pragma once

#include "shell/base/window_on_demand.h"

namespace payments {

class PaymentEntryWindow;
class PaymentsJournalWindow;
class ArchivesWindow;

struct PaymentWindows {
    shell::OnDemand<PaymentEntryWindow> entry;
    shell::OnDemand<PaymentsJournalWindow> journal;
    shell::OnDemand<ArchivesWindow> archives;
};

// Registers ManualPayment, PaymentsJournal, Archives and ArchiveRegister; the entry window, the
// journal and the archives window are each made (parented to ctx.mainWindow) when first opened,
// and kept. Other windows open the journal by running PaymentsJournal.
PaymentWindows installPaymentWindows(const shell::ShellContext& ctx);

// "Архивирование реестра платежей": asks, archives the register under today's month, and says how
// it went.
void archiveRegister(shell::Workstation& workstation, ui::Dialogs& dialogs);

} // namespace payments
