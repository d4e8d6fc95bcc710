// Reading PDFs in tests with poppler-utils (pdftotext, pdfinfo, pdftoppm) and zbar (zbarimg).
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace pdftools {

// Text of the pages (all when first is 0), as pdftotext extracts it.
QString text(const QString& pdf, int firstPage = 0, int lastPage = 0);
int pageCount(const QString& pdf);
// The words of a page (1-based) with their boxes in mm from the page's top-left corner, in the order
// pdftotext reads them.
struct Word {
    QRectF boxMm;
    QString text;
};
QVector<Word> words(const QString& pdf, int page);
// One page (1-based) as an image at `dpi`; a null image when it cannot be rendered.
QImage renderPage(const QString& pdf, int page, int dpi);
// Every barcode and QR code zbarimg finds on a page, as "TYPE:text" lines ("QR-Code:…", "CODE-128:…").
QStringList decodePage(const QString& pdf, int page, int dpi = 300);
// The codes in a horizontal band of an A4 page, from topMm down heightMm.
QStringList decodeBand(const QString& pdf, int page, double topMm, double heightMm, int dpi = 300);
// The codes in a picture (a page rendered once and cut into parts), as decodePage gives them.
QStringList decodeImage(const QImage& image);

} // namespace pdftools
