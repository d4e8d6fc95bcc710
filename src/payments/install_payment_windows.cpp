// Creates the payment windows once and registers their commands.
#include "payments/install_payment_windows.h"

#include "app/windows/shell_context.h"
#include "payments/archives_window.h"
#include "payments/payment_entry_window.h"
#include "payments/payment_error.h"
#include "payments/payments_journal_window.h"
#include "payments/register_archiver.h"
#include "platform/db/error.h"

#include <stdexcept>

namespace payments {

// Builds the entry, journal and archives windows over the main window and registers four commands
// that show them or archive the register. The lambdas hold references to the context's dialogs,
// commands and workstation, so these must outlive the registered commands.
PaymentWindows installPaymentWindows(app::ShellContext& ctx) {
    PaymentWindows w{};
    w.entry = new TForm17(ctx.workstation, ctx.dialogs, ctx.mainWindow);
    w.journal = new TForm18(ctx.workstation, ctx.dialogs, ctx.mainWindow);
    w.archives = new TForm31(ctx.workstation, ctx.dialogs, ctx.mainWindow);
    ui::Dialogs& dialogs = ctx.dialogs;
    app::CommandRegistry& commands = ctx.commands;
    TForm18* journal = w.journal;

    ctx.commands.add(QStringLiteral("manualPayment"),
                     [&dialogs, entry = w.entry] { dialogs.showModal(entry); });
    // The suffix is cleared before each showing, so a journal last opened on an archive comes back
    // on the current register.
    ctx.commands.add(QStringLiteral("paymentsJournal"), [&dialogs, journal] {
        journal->setArchiveSuffix(QString());
        dialogs.showModal(journal);
    });
    ctx.commands.add(QStringLiteral("archives"),
                     [&dialogs, archives = w.archives] { dialogs.showModal(archives); });
    app::Workstation& workstation = ctx.workstation;
    ctx.commands.add(QStringLiteral("archiveRegister"),
                     [&workstation, &dialogs] { archiveRegister(workstation, dialogs); });

    // Goes through the registered command by name, so the entry window's journal gets the same
    // suffix reset as the menu's.
    w.entry->setJournalOpener([&commands] { commands.run(QStringLiteral("paymentsJournal")); });
    w.archives->setJournalOpener([&dialogs, journal](const QString& archive) {
        // When the name is refused, the journal is not shown and a not-found message names the
        // archive.
        try {
            journal->setArchiveSuffix(archive);
        } catch (const std::invalid_argument&) {
            // A list entry the archiving did not make names no archive view.
            dialogs.message(QStringLiteral("Ошибка"), QStringLiteral("Архив %1 не найден").arg(archive));
            return;
        }
        dialogs.showModal(journal);
    });
    return w;
}

void archiveRegister(app::Workstation& workstation, ui::Dialogs& dialogs) {
    // Nothing is archived unless the operator confirms.
    if (!dialogs.question(QStringLiteral("Внимание"), QStringLiteral("Провести архивацию реестра платежей?")))
        return;
    try {
        RegisterArchiver(workstation.session()).archive();
    } catch (const PaymentError& e) {
        dialogs.message(QStringLiteral("Ошибка"), e.message());
        return;
    } catch (const db::Error&) {
        dialogs.message(QStringLiteral("Ошибка"), RegisterArchiver::createFailedText());
        return;
    }
    // Reached only when archive() returned without throwing.
    dialogs.message(QStringLiteral("Успех"), RegisterArchiver::successText());
}

} // namespace payments
