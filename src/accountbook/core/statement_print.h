// The account statement as a report: the template's data and the PDF file.
#pragma once

#include "accountbook/core/account_statement.h"

#include <QString>

namespace report {
class Report;
}

namespace accountbook {

// The template's file name in the report folder.
inline const QString kStatementTemplate = QStringLiteral("Выписка.fr3");

// Binds the statement to a report whose template is loaded: the data set frxDBDataset1 with a
// row per line (data, operaciya, nachisleno, oplacheno, ostatok), then a heading row and a row per
// payment of earlier periods; the variables schet, fio, adres, nachalo, na_datu, dolg,
// oplacheno_po and tarif.
void bindStatement(report::Report& report, const AccountStatement& statement);

// Loads the template, binds the statement and writes the PDF: readable by its owner only
// (0600), written beside the target under a temporary name and renamed over it only when
// complete, so a failure leaves an earlier file as it was. false with the reason in *error.
bool writeStatementPdf(const AccountStatement& statement, const QString& templatePath, const QString& pdfPath,
                       QString* error);

} // namespace accountbook
