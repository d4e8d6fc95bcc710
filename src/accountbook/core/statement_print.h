// The account statement as a report: the template's data and the PDF file.
#pragma once

#include "accountbook/core/account_statement.h"
#include "platform/report/page_painter.h"

#include <QString>

namespace report {
class Report;
}

namespace accountbook {

// The template's file name in the report folder.
inline const QString kStatementTemplate = QStringLiteral("Выписка.fr3");

// The figures of the head the template shows, as the variables pokazatel1..pokazatel5.
inline constexpr int kFigureLines = 5;

// Binds the statement to a report whose template is loaded: the data set frxDBDataset1 with a
// row per line (data, operaciya, nachisleno, oplacheno, ostatok) of the current period, then of
// each closed period under its heading row, then a heading row and a row per payment of earlier
// periods; the variables schet, fio, adres, nachalo, na_datu, dolg (the debt today), oplacheno_po,
// tarif, and pokazatel1..pokazatel5, the named figures of the head ("label: figure").
void bindStatement(report::Report& report, const AccountStatement& statement);

// "Долг на 13.12.2026: 300,00"
QString figureText(const StatementFigure& figure);
// "Закрытый период с 01.09.2025 по 15.03.2026, начислялось в месяц 270,00"
QString closedPeriodTitle(const ClosedPeriod& period);
// The heading of the payments before the periods told, saying since when charges are kept.
QString earlierTitle(const AccountStatement& statement);

// Loads the template, binds the statement and writes the PDF through the one writer of output
// files (files::SafeFile): readable by its owner only, a device, FIFO or a link to one refused,
// the target replaced only when complete. false with the reason in *error. `progress` is told
// each page written and stops the writing (leaving no file, *error empty) when it returns false.
// Touches no widget, so it may run on a thread of its own.
bool writeStatementPdf(const AccountStatement& statement, const QString& templatePath, const QString& pdfPath,
                       QString* error, const report::PageProgress& progress = {});

} // namespace accountbook
