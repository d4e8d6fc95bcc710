// Draws laid-out pages with QPainter: onto an image (preview), into a PDF file, onto a printer.
#pragma once

#include "platform/report/page_source.h"

#include <QImage>
#include <functional>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

namespace report {

// Told after each page of a long output (pages done, pages in all); false stops the output.
using PageProgress = std::function<bool(int done, int total)>;

class PagePainter {
public:
    // Draws a page whose top-left corner is at `origin` (device pixels), `dotsPerMm` pixels per mm.
    static void paint(QPainter& painter, const PageDisplayList& page, double dotsPerMm, QPointF origin = {});
    // The page as a white image at `dpi` dots per inch.
    static QImage renderImage(const PageSource& source, int index, double dpi);
    // Writes every page to a PDF file through files::SafeFile: the file appears whole or not at all
    // (an earlier file of that name is kept on failure or when `progress` stops it), mode 0600, a
    // folder, device or missing folder refused. False with *error (a stop leaves *error empty).
    // Pages fromPage…toPage only (1-based, inclusive) when given.
    static bool writePdf(const PageSource& source, const QString& path, QString* error, int resolution = 600,
                         const PageProgress& progress = {}, int fromPage = 0, int toPage = 0);
    // Draws pages fromPage…toPage (1-based, inclusive; 0 and 0 for all) as a PDF into `spool`, an
    // open file that a print queue takes afterwards. False when stopped by `progress` (*error
    // empty) or failed (*error says why).
    static bool spoolPdf(const PageSource& source, QIODevice& spool, QString* error, int fromPage = 0,
                         int toPage = 0, const PageProgress& progress = {});
    // Draws pages fromPage…toPage (1-based, inclusive; 0 and 0 for all) on a paged device such as a
    // printer the print dialog has set up (give a QPrinter setFullPage(true), so that the page
    // corner is the origin). Keeps this library free of the widget-based print support.
    // When `progress` stops the run (the operator's "Отмена"), `abort` asks the device to drop
    // the job (QPrinter::abort()); a device that cannot (a spooler that takes whatever was drawn)
    // gets the pages drawn so far, and *error says how many: the operator is told either way.
    static bool print(const PageSource& source, QPagedPaintDevice& device, QString* error, int fromPage = 0,
                      int toPage = 0, const PageProgress& progress = {},
                      const std::function<bool()>& abort = {});
    // What the operator is told after a stopped print: nothing sent, or `sent` of `total` pages.
    static QString stoppedText(bool dropped, int sent, int total);
};

} // namespace report
