#include "requisites/windows/install_requisites_windows.h"

#include "platform/db/error.h"
#include "requisites/windows/banner_window.h"
#include "requisites/windows/company_selection.h"
#include "requisites/windows/contract_commands.h"
#include "requisites/windows/requisites_window.h"
#include "shell/base/shell_context.h"

#include <QObject>
#include <memory>

namespace requisites {

namespace {

// Keeps the selection and the contract commands alive with the requisites window.
struct Holder : QObject {
    CompanySelection selection;
    std::unique_ptr<ContractCommands> contracts;
};

} // namespace

RequisitesWindows installRequisitesWindows(const shell::ShellContext& context,
                                           office::OfficeOptions options) {
    using shell::CommandId;
    RequisitesWindows w;
    auto* holder = new Holder;
    w.requisites = new RequisitesWindow(context, holder->selection);
    holder->setParent(w.requisites);
    w.banner = new BannerWindow(context);
    holder->contracts = std::make_unique<ContractCommands>(context, holder->selection, std::move(options));
    w.contracts = holder->contracts.get();
    // The requisites list is opened at start-up, on its first company.
    try {
        w.requisites->openList();
    } catch (const db::Error&) {
        // opened again when the window is shown
    }

    ui::Dialogs& dialogs = context.dialogs;
    RequisitesWindow* requisitesWindow = w.requisites;
    BannerWindow* bannerWindow = w.banner;
    ContractCommands* contracts = w.contracts;
    context.commands.add(CommandId::Requisites,
                         [&dialogs, requisitesWindow] { dialogs.showModal(requisitesWindow); });
    context.commands.add(CommandId::Banner, [&dialogs, bannerWindow] { dialogs.showModal(bannerWindow); });
    context.commands.add(CommandId::Contract, [contracts] { contracts->printContract(); });
    context.commands.add(CommandId::ContractTemplate, [contracts] { contracts->editTemplate(); });
    return w;
}

} // namespace requisites
