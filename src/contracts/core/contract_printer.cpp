/*
 * Keeps the session, word processor and template path for its lifetime, so both references must
 * outlive it. show() and exportTo() first read the account's contract fields and then hand them
 * with the template to the word processor. editTemplate() opens the template without touching the
 * database.
 */
#include "contracts/core/contract_printer.h"

#include "contracts/core/contract_fields.h"

namespace contracts {

ContractPrinter::ContractPrinter(db::Session& session, office::WordProcessor& office, QString templateFile)
    : m_session(session), m_office(office), m_template(std::move(templateFile)) {}

office::OfficeResult ContractPrinter::show(qint64 account, int companyId) {
    return m_office.newDocument(m_template, readContractFields(m_session, account, companyId));
}

office::OfficeResult ContractPrinter::exportTo(qint64 account, const QString& outFile, int companyId) {
    return m_office.exportDocument(m_template, readContractFields(m_session, account, companyId), outFile);
}

office::OfficeResult ContractPrinter::editTemplate() {
    return m_office.openTemplate(m_template);
}

} // namespace contracts
