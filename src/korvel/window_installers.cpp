// The composition root: every subsystem's commands, in the start-up order; the windows are made
// when first opened.
#include "korvel/window_installers.h"

#include "accessories/windows/install_accessories.h"
#include "accountbook/windows/install_accountbook_windows.h"
#include "backup/windows/install_backup_commands.h"
#include "bank/windows/install_bank_windows.h"
#include "bankexport/windows/install_export_windows.h"
#include "billing/clock.h"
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
#include "tariffs/windows/install_tariff_windows.h"

namespace shell {

void installWindows(const shell::ShellContext& context) {
    directories::installWindows(context);
    const subscribers::EntranceWindows entranceWindows = subscribers::installEntranceWindows(context);
    const subscribers::SubscriberWindows subscriberWindows = subscribers::installSubscriberWindows(context);
    // The main window's search opens the card for what it did not find among its lists.
    if (auto* main = qobject_cast<MainWindow*>(context.mainWindow))
        QObject::connect(main, &MainWindow::subscriberCardRequested, main,
                         [card = subscriberWindows.card](const QString& text) { card->openFor(text); });
    payments::installPaymentWindows(context);
    debts::installDebtWindows(context);
    accountbook::installAccountBookWindows(context);
    bank::installBankWindows(context);
    requisites::installRequisitesWindows(context);
    requests::installRequestWindows(context);
    const OnDemand<SettingsDialog> settings = SettingsDialog::install(context);
    bankexport::installExportWindows(context);
    backup::installBackupCommands(context);
    accessories::installAccessories(context);
    // Notice printing offers the entrances' charge date and opens the settings on "Печать".
    const OnDemand<subscribers::ChargeDateDialog> chargeDate = entranceWindows.chargeDate;
    notices::NoticeLinks notices;
    notices.offerChargeDate = [chargeDate](notices::ChargeDateScope scope) {
        chargeDate->offer(scope == notices::ChargeDateScope::AllEntrances, billing::Clock::today());
    };
    notices.openPrintSettings = [settings] { settings->openOnPage(SettingsDialog::Page::Printing); };
    notices::installNoticeWindows(context, notices);
    mailing::installMailingWindows(context);
    lists::installListWindows(context);
    tariffs::installTariffWindows(context);
}

} // namespace shell
