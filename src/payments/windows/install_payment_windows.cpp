// Registers the payment commands; each window is made when first opened.
#include "payments/windows/install_payment_windows.h"

#include "payments/core/payment_archiver.h"
#include "payments/core/payment_error.h"
#include "payments/windows/archives_window.h"
#include "payments/windows/payment_entry_window.h"
#include "payments/windows/payments_journal_window.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/ui/background_job.h"
#include "platform/ui/guarded.h"
#include "shell/base/shell_context.h"

#include <QApplication>
#include <exception>
#include <memory>
#include <stdexcept>

namespace payments {

namespace {

void openArchiveJournal(ui::Dialogs& dialogs, PaymentsJournalWindow* journal, const QString& archive) {
    try {
        journal->setArchiveSuffix(archive);
    } catch (const std::invalid_argument&) {
        // A list entry the archiving did not make names no archive view.
        dialogs.message(ui::kFailureCaption, QStringLiteral("Архив %1 не найден").arg(archive));
        return;
    }
    dialogs.showModal(journal);
}

} // namespace

PaymentWindows installPaymentWindows(const shell::ShellContext& ctx) {
    using shell::CommandId;
    PaymentWindows w;
    ui::Dialogs& dialogs = ctx.dialogs;
    shell::Workstation& workstation = ctx.workstation;
    const shell::OnDemand<PaymentsJournalWindow> journal = shell::windowOnDemand<PaymentsJournalWindow>(ctx);
    w.journal = journal;
    w.entry = shell::addWindowOnDemand<PaymentEntryWindow>(ctx, CommandId::ManualPayment);
    ctx.commands.add(CommandId::PaymentsJournal, [&dialogs, journal] {
        journal->setArchiveSuffix(QString());
        dialogs.showModal(journal);
    });
    // The archives window opens the journal on the archive chosen.
    w.archives = shell::addWindowOnDemand(
        ctx, CommandId::Archives, shell::OnDemand<ArchivesWindow>(ctx.commands, [ctx, journal] {
            auto* archives = new ArchivesWindow(ctx);
            archives->setJournalOpener([&dialogs = ctx.dialogs, journal](const QString& archive) {
                openArchiveJournal(dialogs, journal, archive);
            });
            return archives;
        }));
    ctx.commands.add(CommandId::ArchiveRegister,
                     [&workstation, &dialogs] { archiveRegister(workstation, dialogs); });
    return w;
}

void archiveRegister(shell::Workstation& workstation, ui::Dialogs& dialogs) {
    if (!dialogs.question(QStringLiteral("Внимание"), QStringLiteral("Провести архивацию реестра платежей?")))
        return;
    // A job on a connection of its own (the session's settings and parameters), on a worker behind
    // the progress window, so that the windows keep painting while the register is moved; its
    // "Отмена" cancels the statement running on the server and the whole archiving is rolled back.
    // What it changed is announced once it is committed, as the session's own changes are.
    db::Session& session = workstation.session();
    try {
        const ui::JobOutcome outcome =
            ui::runJob(QApplication::activeWindow(), QStringLiteral("Архивирование"),
                       QStringLiteral("Архивирование реестра платежей…"), [&](ui::JobControl& job) {
                           std::unique_ptr<db::Session> own;
                           try {
                               own = session.openReader();
                           } catch (const db::Error& e) {
                               // Said as a failed copy, as the archiving itself says a server it lost.
                               throw PaymentError(PaymentError::Kind::ArchiveFailed,
                                                  PaymentArchiver::copyFailedText(), e.message());
                           }
                           workstation.listenTo(*own);
                           job.setInterrupt([cancel = own->cancelHandle()] { cancel.cancel(); });
                           if (job.cancelled())
                               return false;
                           try {
                               PaymentArchiver(*own).archive();
                           } catch (const errors::Failure&) {
                               // The statement the operator's "Отмена" broke off: a cancel, said by nobody.
                               if (job.cancelled())
                                   return false;
                               throw;
                           }
                           job.setInterrupt({});
                           return true;
                       });
        // Cancelled by the operator, who knows it: nothing was archived, nothing to say.
        if (outcome == ui::JobOutcome::Cancelled)
            return;
    } catch (const PaymentError& e) {
        // The archiver names its own refusals; anything else (a lost connection) is said as it
        // is. A copy that failed says the server's own words under the message, which alone tells
        // nothing of why (a stopped server, a full disk, rights).
        if (e.kind() == PaymentError::Kind::ArchiveFailed && !e.detail().isEmpty())
            ui::showFailure(dialogs, e.message() + QStringLiteral(":\n") + e.detail());
        else
            ui::showFailure(dialogs, e);
        return;
    } catch (const errors::Failure& e) {
        ui::showFailure(dialogs, e);
        return;
    }
    dialogs.message(QStringLiteral("Успех"), PaymentArchiver::successText());
}

} // namespace payments
