// The composition root: every subsystem's commands, in the start-up order; the windows are made
// when first opened.
#include "korvel/window_installers.h"

#include "accessories/windows/install_accessories.h"
#include "accountbook/windows/install_accountbook_windows.h"
#include "backup/windows/install_backup_commands.h"
#include "bank/windows/install_bank_windows.h"
#include "bankexport/windows/install_export_windows.h"
#include "billing/clock.h"
#include "contracts/windows/contract_commands.h"
#include "debts/windows/install_debt_windows.h"
#include "directories/windows/install_windows.h"
#include "lists/windows/install_list_windows.h"
#include "mailing/windows/install_mailing_windows.h"
#include "notices/windows/install_notice_windows.h"
#include "payments/windows/install_payment_windows.h"
#include "requests/windows/install_request_windows.h"
#include "requisites/windows/install_requisites_windows.h"
#include "shell/base/shell_context.h"
#include "shell/windows/main_window.h"
#include "shell/windows/settings_dialog.h"
#include "subscribers/windows/charge_date_dialog.h"
#include "subscribers/windows/install_entrance_windows.h"
#include "subscribers/windows/install_subscriber_windows.h"
#include "subscribers/windows/subscriber_card.h"
#include "subscribers/windows/subscriber_window.h"
#include "tariffs/windows/install_tariff_windows.h"

#include <memory>

namespace korvel {

using shell::MainWindow;
using shell::OnDemand;
using shell::SettingsDialog;

void installWindows(const shell::ShellContext& context) {
    auto* main = qobject_cast<MainWindow*>(context.mainWindow);
    directories::installWindows(context);
    const subscribers::EntranceWindows entranceWindows = subscribers::installEntranceWindows(context);
    // The subscriber window's "Печать" makes the contract through the contract commands, which
    // come with the requisites windows below.
    auto contracts = std::make_shared<contracts::ContractCommands*>(nullptr);
    const subscribers::SubscriberWindows subscriberWindows =
        subscribers::installSubscriberWindows(context, [contracts](const QVariantMap& onScreen) {
            if (*contracts)
                (*contracts)->printContractOf(onScreen);
        });
    // The main window's search opens the card for what it did not find among its lists.
    if (main)
        QObject::connect(main, &MainWindow::subscriberCardRequested, main,
                         [card = subscriberWindows.card](const QString& text) { card->openFor(text); });
    payments::installPaymentWindows(context);
    debts::installDebtWindows(context);
    accountbook::installAccountBookWindows(context);
    bank::installBankWindows(context);
    *contracts = requisites::installRequisitesWindows(context).contracts;
    requests::installRequestWindows(context);
    // The administrator mode is the main window's (its login turns it on); without a main window
    // it stays off.
    const shell::AdministratorMode& administrator =
        main ? main->administratorMode() : *new shell::AdministratorMode(&context.commands);
    const OnDemand<SettingsDialog> settings = SettingsDialog::install(context, administrator);
    bankexport::installExportWindows(context);
    backup::installBackupCommands(context);
    accessories::installAccessories(context);
    // The prints and mailings of chosen subscribers take the main window's highlighted ones.
    shell::SubscriberSelection selection;
    if (main) {
        selection.read = [main] { return main->selectedSubscribers(); };
        selection.clear = [main] { main->clearSubscriberSelection(); };
    }
    // Notice printing offers the entrances' charge date, opens the settings on "Печать" and
    // prints blank notices as the settings dialog was left (off until it is first closed).
    const OnDemand<subscribers::ChargeDateDialog> chargeDate = entranceWindows.chargeDate;
    notices::NoticeLinks notices;
    notices.offerChargeDate = [chargeDate](notices::ChargeDateScope scope) {
        chargeDate->offer(scope == notices::ChargeDateScope::AllEntrances, billing::Clock::today());
    };
    notices.openPrintSettings = [settings] { settings->openOnPage(SettingsDialog::Page::Printing); };
    notices.printBlankNotices = [settings] {
        const SettingsDialog* dialog = settings.existing();
        return dialog && dialog->printBlankNotices();
    };
    notices.selection = selection;
    notices::installNoticeWindows(context, notices);
    mailing::MailingLinks mailingLinks;
    mailingLinks.selection = selection;
    mailingLinks.administrator = &administrator;
    mailing::installMailingWindows(context, mailingLinks);
    lists::installListWindows(context);
    tariffs::installTariffWindows(context);
}

} // namespace korvel
