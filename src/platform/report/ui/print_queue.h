// Hands a finished PDF to the system's print queue (CUPS, through its `lp` and `cancel`
// programs) with what the print dialog chose, and asks the queue to drop a job.
#pragma once

#include <QString>
#include <QStringList>

class QPrinter;

namespace report::ui {

// One print job as the queue is told it.
struct PrintOrder {
    QString queue; // the printer's queue; empty for the machine's default printer
    QString title;
    int copies = 1;
    bool collate = false;
    QString sides; // "one-sided", "two-sided-long-edge", "two-sided-short-edge"; empty: the queue's own
    QString media; // the paper's name ("A4"); empty: the queue's own
    bool monochrome = false;
    QStringList options; // the queue's own options chosen in the dialog, as name=value
};

// What `printer` (set up by the print dialog) asks of the queue. `pagesChosen`: the pages drawn
// are a range already, so a page selection of the queue's own is left out.
PrintOrder printOrderFor(const QPrinter& printer, bool pagesChosen);
// The arguments of `lp` that submit `file` (an absolute path) as `order`.
QStringList lpArguments(const PrintOrder& order, const QString& file);
// Submits `file` (a PDF) to the queue; the job's name for cancelPrintJob() in *job. False with
// *error when the queue refused it or could not be reached.
bool submitPrintJob(const PrintOrder& order, const QString& file, QString* job, QString* error = nullptr);
// Asks the queue to drop `job`. False when it could not (the job had already been printed).
bool cancelPrintJob(const QString& job, QString* error = nullptr);

} // namespace report::ui
