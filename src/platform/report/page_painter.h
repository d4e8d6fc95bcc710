// Draws laid-out pages with QPainter: onto an image (preview), into a PDF file, onto a printer.
#pragma once

#include "platform/report/page_source.h"

#include <QImage>

class QPagedPaintDevice;
class QPainter;

namespace report {

class PagePainter {
public:
    // Draws a page whose top-left corner is at `origin` (device pixels), `dotsPerMm` pixels per mm.
    static void paint(QPainter& painter, const PageDisplayList& page, double dotsPerMm, QPointF origin = {});
    // The page as a white image at `dpi` dots per inch.
    static QImage renderImage(const PageSource& source, int index, double dpi);
    // Writes every page to a PDF file. False with *error when the file cannot be written.
    static bool writePdf(const PageSource& source, const QString& path, QString* error, int resolution = 600);
    // Draws pages fromPage…toPage (1-based, inclusive; 0 and 0 for all) on a paged device such as a
    // printer the print dialog has set up (give a QPrinter setFullPage(true), so that the page
    // corner is the origin). Keeps this library free of the widget-based print support.
    static bool print(const PageSource& source, QPagedPaintDevice& device, QString* error, int fromPage = 0,
                      int toPage = 0);
};

} // namespace report
