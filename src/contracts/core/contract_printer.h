// A subscriber's service contract made in the word processor from the contract template.
#pragma once

#include "platform/db/session.h"
#include "platform/office/word_processor.h"

#include <QString>

namespace contracts {

// Fills the contract template with the subscriber's and the company's data (readContractFields)
// and either leaves the new document open in the word processor or stores it to a file.
class ContractPrinter {
public:
    ContractPrinter(db::Session& session, office::WordProcessor& office, QString templateFile);

    // Throws NoSuchSubscriber or db::Error before the word processor is reached.
    office::OfficeResult show(qint64 account, int companyId = 0);
    office::OfficeResult exportTo(qint64 account, const QString& outFile, int companyId = 0);
    // The template itself, opened for editing.
    office::OfficeResult editTemplate();

private:
    db::Session& m_session;
    office::WordProcessor& m_office;
    QString m_template;
};

} // namespace contracts
