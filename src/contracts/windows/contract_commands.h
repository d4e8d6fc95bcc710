// The commands that reach the word processor: a subscriber's contract and the contract template.
#pragma once

#include "contracts/windows/company_selection.h"
#include "platform/office/word_processor.h"
#include "shell/base/shell_context.h"

#include <QString>
#include <QVariantMap>
#include <functional>

namespace contracts {

// "Договор на обслуживание": the contract of the main window's current subscriber, with the
// requisites of the company selected in the requisites window, left open in LibreOffice.
// "Редактирование текста договора": the template itself, opened for editing. LibreOffice that
// cannot be started gives "Ошибка при открытии Word"; any other failure "Ошибка" with its reason.
// The office is talked to off the GUI thread: an office that hangs is waited for only until the
// answer time-out, or until the operator cancels, and is then ended.
// A LibreOffice without windows makes the contract as a PDF, shown in the desktop's viewer.
class ContractCommands {
public:
    ContractCommands(const shell::ShellContext& context, const CompanySelection& selection,
                     office::OfficeOptions options = office::OfficeOptions::defaults());

    void printContract();
    // The contract of the subscriber as the subscriber window shows it (by the contract's column
    // names); empty: of the main list's current subscriber, as printContract().
    void printContractOf(const QVariantMap& onScreen);
    void editTemplate();
    // The company whose requisites the next contract carries (0: the first by id).
    int companyId() const { return m_selection.companyId; }

private:
    // Runs the office work on a thread of its own; meanwhile a small modal window
    // ("OfficeWaitDialog") says what is awaited and offers "Отмена" (Escape), and the workstation
    // keeps painting: the wait is that window's own modal loop (ui::execModal()).
    office::OfficeResult runOffice(const std::function<office::OfficeResult(office::WordProcessor&)>& work);
    void report(const office::OfficeResult& result);

    shell::ShellContext m_context;
    const CompanySelection& m_selection;
    office::WordProcessor m_office;
};

} // namespace contracts
