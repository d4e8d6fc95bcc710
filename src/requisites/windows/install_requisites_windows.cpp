#include "requisites/windows/install_requisites_windows.h"

#include "contracts/windows/company_selection.h"
#include "contracts/windows/contract_commands.h"
#include "requisites/windows/banner_window.h"
#include "requisites/windows/requisites_window.h"
#include "shell/base/shell_context.h"

#include <QObject>
#include <memory>

namespace requisites {

namespace {

// Keeps the selection and the contract commands alive as long as the registry of commands.
struct Holder : QObject {
    using QObject::QObject;
    contracts::CompanySelection selection;
    std::unique_ptr<contracts::ContractCommands> contracts;
};

} // namespace

RequisitesWindows installRequisitesWindows(const shell::ShellContext& context,
                                           office::OfficeOptions options) {
    using shell::CommandId;
    RequisitesWindows w;
    // The selection starts on the first company, as the requisites window's list does when it
    // is first shown.
    auto* holder = new Holder(&context.commands);
    contracts::CompanySelection& selection = holder->selection;
    holder->contracts = std::make_unique<contracts::ContractCommands>(context, selection, std::move(options));
    w.contracts = holder->contracts.get();
    w.requisites =
        shell::addWindowOnDemand(context, CommandId::Requisites,
                                 shell::OnDemand<RequisitesWindow>(context.commands, [context, &selection] {
                                     return new RequisitesWindow(context, selection);
                                 }));
    w.banner = shell::addWindowOnDemand<BannerWindow>(context, CommandId::Banner);
    contracts::ContractCommands* contracts = w.contracts;
    context.commands.add(CommandId::Contract, [contracts] { contracts->printContract(); });
    context.commands.add(CommandId::ContractTemplate, [contracts] { contracts->editTemplate(); });
    return w;
}

} // namespace requisites
