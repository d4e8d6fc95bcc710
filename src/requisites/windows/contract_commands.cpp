/*
 * Prints a contract for a subscriber with the selected company's requisites, and opens the
 * contract template for editing. printContract() uses the subscriber handed over by the subscriber
 * window if there is one, otherwise the current row of the workstation's subscriber list. Both
 * paths go through ContractPrinter with selection.companyId. report() turns each office result
 * into a message or opens the file it produced.
 */
#include "requisites/windows/contract_commands.h"

#include "platform/db/dataset.h"
#include "platform/ui/guarded.h"
#include "printing/contract/contract_fields.h"
#include "printing/contract/contract_printer.h"
#include "shell/base/shell_context.h"
#include "shell/core/workstation.h"

#include <QDesktopServices>
#include <QUrl>

namespace requisites {

ContractCommands::ContractCommands(const shell::ShellContext& context, const CompanySelection& selection,
                                   office::OfficeOptions options)
    : m_context(context), m_selection(selection), m_office(std::move(options)) {}

void ContractCommands::printContract() {
    shell::Workstation& ws = m_context.workstation;
    // The subscriber window's subscriber as it shows it, when it asked for one.
    const QVariantMap onScreen = ws.takeContractSubscriber();
    // A non-empty map is printed as given, without reading the subscriber list.
    if (!onScreen.isEmpty()) {
        printing::ContractPrinter printer(ws.session(), m_office, ws.contractTemplatePath());
        report(printer.showFor(onScreen, m_selection.companyId));
        return;
    }
    // The id is taken only while the list is open and on a row; otherwise account stays invalid.
    const QVariant account = ws.subscribers().isOpen() && ws.subscribers().currentRow() >= 0
                                 ? ws.subscribers().fieldValue(QStringLiteral("id_abonenta"))
                                 : QVariant();
    if (!account.isValid())
        return; // no subscriber selected: nothing to print
    printing::ContractPrinter printer(ws.session(), m_office, ws.contractTemplatePath());
    try {
        report(printer.show(account.toLongLong(), m_selection.companyId));
    } catch (const printing::NoSuchSubscriber&) {
        // Deleted on another workstation since the list was read.
        m_context.dialogs.message(ui::kFailureCaption,
                                  QStringLiteral("Абонент %1 не найден").arg(account.toLongLong()));
    }
}

void ContractCommands::editTemplate() {
    report(m_office.openTemplate(m_context.workstation.contractTemplatePath()));
}

// A word processor that cannot start gets a fixed message, and any other failure shows its own
// reason. A success with a viewer file opens it through the desktop's handler, and the path is
// shown if nothing can open it. A success without a file says nothing.
void ContractCommands::report(const office::OfficeResult& result) {
    if (result.status == office::OfficeResult::Status::CannotStart)
        m_context.dialogs.message(ui::kFailureCaption, QStringLiteral("Ошибка при открытии Word"));
    else if (!result.ok())
        m_context.dialogs.message(ui::kFailureCaption, result.reason);
    else if (!result.viewerFile.isEmpty() &&
             !QDesktopServices::openUrl(QUrl::fromLocalFile(result.viewerFile)))
        m_context.dialogs.message(
            ui::kFailureCaption,
            QStringLiteral(
                "Договор сохранён в файл %1, но открыть его нечем. Установите программу просмотра PDF "
                "или LibreOffice Writer с окнами: sudo apt install libreoffice-writer")
                .arg(result.viewerFile));
}

} // namespace requisites
