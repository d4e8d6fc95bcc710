// QPainter back-ends of the report engine.
#include "platform/report/page_painter.h"

#include "platform/files/safe_file.h"
#include "platform/report/barcode_item.h"
#include "platform/report/text_wrap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <utility>

namespace report {

namespace {

// The item's font, made smaller in half-point steps until the text (wrapped, when the item wraps)
// fits its box, but never below the item's minimum size.
QFont fittedFont(const DisplayItem& d, const QRectF& box, QPaintDevice* device) {
    // The loop only runs while the size is above the minimum, and each step is clamped to it. With
    // 10 pt and a minimum of 8, it tries 10, 9.5, 9 and 8.5, then returns 8 without measuring. A
    // font already at or below the minimum comes back at the minimum size.
    QFont font = d.font;
    // Without this slack, a text that measures a fraction wider than its box would shrink a half
    // point for nothing.
    const double tolerance = 0.5; // device units of rounding in the measurement
    for (double size = font.pointSizeF(); size > d.minFontSize; size = std::max(d.minFontSize, size - 0.5)) {
        font.setPointSizeF(size);
        const QRectF need = QFontMetricsF(font, device).boundingRect(box, d.flags, d.text);
        if (need.width() <= box.width() + tolerance && need.height() <= box.height() + tolerance)
            return font;
    }
    font.setPointSizeF(d.minFontSize);
    return font;
}

// Maps millimetres on the page to device pixels: each coordinate is multiplied by `s` and shifted
// by the origin.
QRectF scaled(const QRectF& r, double s, QPointF origin) {
    return QRectF(origin.x() + r.x() * s, origin.y() + r.y() * s, r.width() * s, r.height() * s);
}

// The width in mm becomes pixels, and a negative width is clamped to zero. A flat cap ends the
// stroke exactly at its endpoints, so frame sides meet without overshoot.
QPen penFor(const DisplayItem& d, double s) {
    QPen pen(d.color);
    pen.setWidthF(std::max(0.0, d.penWidth * s));
    pen.setStyle(d.penStyle);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The fill is painted first so that the frame lies on top of it. Without a pen width or frame
// sides, only the fill is drawn.
void drawFrame(QPainter& p, const DisplayItem& d, const QRectF& r, double s) {
    if (d.fill.isValid())
        p.fillRect(r, d.fill);
    if (!d.frameSides || d.penWidth <= 0)
        return;
    p.setPen(penFor(d, s));
    if (d.frameSides == FrameAll) {
        // drawRect would fill with whatever brush the painter still holds, which would paint over
        // the fill and the text.
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        return;
    }
    if (d.frameSides & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (d.frameSides & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (d.frameSides & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (d.frameSides & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Pages of a source are drawn one after the other; only one display list exists at a time.
bool paintPages(const PageSource& source, QPainter& painter, double dotsPerMm, int from, int to,
                const std::function<bool()>& newPage, const PageProgress& progress = {}) {
    // The device already stands on a fresh page, so newPage() is called only between pages.
    // Progress counts from the span's start: for from 2 and to 5 it is told (1,3), (2,3) and
    // (3,3). Either callback returning false ends the run at once.
    for (int i = from; i < to; ++i) {
        if (i > from && !newPage())
            return false;
        PagePainter::paint(painter, source.page(i), dotsPerMm);
        if (progress && !progress(i - from + 1, to - from))
            return false;
    }
    return true;
}

} // namespace

void PagePainter::paint(QPainter& p, const PageDisplayList& page, double s, QPointF origin) {
    for (const DisplayItem& d : page.items) {
        const QRectF r = scaled(d.rect, s, origin);
        switch (d.kind) {
        case DisplayItem::Kind::Text: {
            drawFrame(p, d, r, s);
            if (d.text.isEmpty())
                break;
            // An item without its own text box draws its text in the whole item rectangle.
            const QRectF textRect = d.textRect.isEmpty() ? r : scaled(d.textRect, s, origin);
            // A text that neither shrinks nor elides goes through the cached wrapped layout.
            // Repeated cells are then measured once per font, width and device, instead of on
            // every draw.
            if (d.minFontSize <= 0 && !d.elide) {
                p.setPen(d.color);
                const auto laid = WrappedText::cached(d.text, d.font, p.device(), textRect.width(), d.flags);
                // A line that does not wrap is cut at its box, as the template's author placed it.
                const bool cut =
                    !(d.flags & Qt::TextWordWrap) && (laid->naturalWidth() > textRect.width() + 0.5 ||
                                                      laid->height() > textRect.height() + 0.5);
                // The clip is saved and restored, so it does not leak onto the items drawn after
                // this one.
                if (cut) {
                    p.save();
                    p.setClipRect(textRect, Qt::IntersectClip);
                }
                laid->draw(p, textRect);
                if (cut)
                    p.restore();
                break;
            }
            // Shrink-to-fit and eliding use QPainter::drawText. The fitted font is measured
            // against the text box, not the frame.
            p.setFont(d.minFontSize > 0 ? fittedFont(d, textRect, p.device()) : d.font);
            p.setPen(d.color);
            QString text = d.text;
            // The text is elided with the item's own font.
            if (d.elide)
                text = QFontMetricsF(d.font, p.device()).elidedText(text, Qt::ElideRight, textRect.width());
            p.drawText(textRect, d.flags, text);
            break;
        }
        case DisplayItem::Kind::Line:
            p.setPen(penFor(d, s));
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case DisplayItem::Kind::Rect:
            drawFrame(p, d, r, s);
            break;
        case DisplayItem::Kind::Image:
            p.drawImage(r, d.image);
            break;
        case DisplayItem::Kind::Bars: {
            // A one-pixel-high image is a row of modules: a linear barcode rather than a 2D
            // symbol.
            if (d.image.height() == 1) {
                // A linear code: its few bars as rectangles, cheaper in a PDF than one more image.
                QVector<QRectF> bars;
                // Each module is the box width divided evenly. An image 100 modules wide in a
                // 300-pixel box gives 3 pixels a module.
                const double module = r.width() / d.image.width();
                // Consecutive dark pixels merge into one rectangle. Dark pixels 3 to 5 give one
                // bar at 3 modules from the left, 3 modules wide.
                for (int x = 0; x < d.image.width();) {
                    if (d.image.pixelIndex(x, 0) != BarcodeItem::kDark) {
                        ++x;
                        continue;
                    }
                    int end = x;
                    while (end < d.image.width() && d.image.pixelIndex(end, 0) == BarcodeItem::kDark)
                        ++end;
                    bars.append(QRectF(r.left() + x * module, r.top(), (end - x) * module, r.height()));
                    x = end;
                }
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                p.drawRects(bars);
                // The brush is reset so that later items drawn on this painter are not filled
                // black.
                p.setBrush(Qt::NoBrush);
                break;
            }
            // Modules stay sharp-edged at any scale, for the scanner. A PDF takes the symbol as a
            // 1-bit mask painted in the pen's colour.
            p.setPen(Qt::black);
            // The caller's smoothing hint is restored afterwards, so other images keep it.
            const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(r, d.image);
            p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            break;
        }
        }
    }
}

// The pixel size is millimetres times dpi/25.4. At 96 dpi, a 210 mm width gives 793.7, rounded to
// 794 pixels. The dots-per-metre values let the image carry its resolution.
QImage PagePainter::renderImage(const PageSource& source, int index, double dpi) {
    const QSizeF mm = source.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const double s = dpi / 25.4;
    QImage image(QSize(qRound(mm.width() * s), qRound(mm.height() * s)), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // RGB32 has no transparency, and its memory starts uninitialised, so the page is whitened
    // before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paint(painter, source.page(index), s);
    return image;
}

namespace {

// Draws pages from…to (0-based, `to` excluded) as a PDF into `out`. False when a page could not
// be drawn or `progress` stopped the work (*stopped then true).
bool drawPdf(const PageSource& source, QIODevice& out, int from, int to, int resolution,
             const PageProgress& progress, const std::function<bool()>& writeFailed, bool* stopped) {
    QPdfWriter writer(&out);
    writer.setResolution(resolution);
    writer.setCreator(QStringLiteral("korvel"));
    writer.setTitle(source.title());
    QPageLayout layout = source.pageLayout();
    // Without margins the PDF page is the whole paper, so layout coordinates measured from the
    // paper's corner map straight onto it.
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF());
    writer.setPageLayout(layout);
    QPainter painter;
    // A painter that cannot begin leaves *stopped false, so the caller treats this as a failure,
    // not a stop.
    if (!painter.begin(&writer))
        return false;
    const double s = resolution / 25.4;
    // A failed write (a full disk) ends the work at the next page instead of drawing the rest.
    const PageProgress follow = [&](int done, int total) {
        if (writeFailed && writeFailed())
            return false;
        if (progress && !progress(done, total)) {
            *stopped = true;
            return false;
        }
        return true;
    };
    const bool painted = paintPages(
        source, painter, s, from, to, [&] { return writer.newPage(); }, follow);
    painter.end();
    // A stop makes the result false even though the pages drawn so far were fine.
    return painted && !*stopped;
}

// The 0-based pages from…to (excluded) of 1-based fromPage…toPage, 0 and 0 for all.
std::pair<int, int> pageSpan(int count, int fromPage, int toPage) {
    // Pages are turned from 1-based and inclusive into 0-based and exclusive. With 10 pages, 3 and
    // 0 give {2,10}, and 3 and 15 give {2,10} as well. 12 and 0 give {11,10}, an empty span.
    return {fromPage > 0 ? fromPage - 1 : 0, toPage > 0 ? std::min(toPage, count) : count};
}

} // namespace

bool PagePainter::writePdf(const PageSource& source, const QString& path, QString* error, int resolution,
                           const PageProgress& progress, int fromPage, int toPage) {
    const auto [from, to] = pageSpan(source.pageCount(), fromPage, toPage);
    // An empty span is an error only when a range was asked for. A source with no pages and no
    // range still goes on to write the file.
    if (from >= to && (fromPage > 0 || toPage > 0)) {
        if (error)
            *error = QStringLiteral("Нет страниц для печати");
        return false;
    }
    files::SafeFile file(path);
    if (!file.open()) {
        if (error)
            *error = file.errorText();
        return false;
    }
    bool stopped = false;
    const bool painted = drawPdf(
        source, file, from, to, resolution, progress, [&file] { return file.failed(); }, &stopped);
    // A stop is not an error: the partial file is dropped and *error is emptied, as the header
    // promises.
    if (stopped) {
        file.discard();
        if (error)
            error->clear();
        return false;
    }
    // A drawing failure with a healthy file gets its own message. A failed file goes on to
    // commit(), and its errorText() is reported if commit() refuses.
    if (!painted && !file.failed()) {
        file.discard();
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1").arg(path);
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorText();
        return false;
    }
    return true;
}

// Unlike writePdf, an empty span is refused even when no range was given.
bool PagePainter::spoolPdf(const PageSource& source, QIODevice& spool, QString* error, int fromPage,
                           int toPage, const PageProgress& progress) {
    const auto [from, to] = pageSpan(source.pageCount(), fromPage, toPage);
    if (from >= to) {
        if (error)
            *error = QStringLiteral("Нет страниц для печати");
        return false;
    }
    bool stopped = false;
    // The spool is always drawn at 600 dpi, and no write-failure check is passed, so a spool write
    // error does not end the drawing early.
    const bool painted = drawPdf(source, spool, from, to, 600, progress, {}, &stopped);
    // *error stays empty on success and on a stop; only a real failure gets a message.
    if (error)
        *error = stopped || painted ? QString() : QStringLiteral("Не удалось подготовить страницы к печати");
    return painted;
}

// An abort the device accepted, or a stop before any page was finished, reports that nothing was
// sent; otherwise the count is reported.
QString PagePainter::stoppedText(bool dropped, int sent, int total) {
    if (dropped || sent == 0)
        return QStringLiteral("Печать отменена. На принтер ничего не отправлено.");
    return QStringLiteral("Печать отменена. На принтер уже отправлено страниц: %1 из %2.")
        .arg(sent)
        .arg(total);
}

bool PagePainter::print(const PageSource& source, QPagedPaintDevice& printer, QString* error, int fromPage,
                        int toPage, const PageProgress& progress, const std::function<bool()>& abort) {
    const int count = source.pageCount();
    int from = fromPage > 0 ? fromPage - 1 : 0;
    int to = toPage > 0 ? std::min(toPage, count) : count;
    if (from >= to) {
        if (error)
            *error = QStringLiteral("Нет страниц для печати");
        return false;
    }
    printer.setPageLayout(source.pageLayout());
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("Принтер недоступен");
        return false;
    }
    // Pixels per mm come from the device's horizontal logical resolution; the same scale serves
    // both axes.
    const double s = printer.logicalDpiX() / 25.4;
    // A device that paints inside its margins has its origin there; pages are laid out from the paper's
    // corner.
    const QRectF paint = printer.pageLayout().paintRectPixels(printer.logicalDpiX());
    // Shifting by the paintable area's corner puts the painter's origin back at the paper's
    // corner. With setFullPage(true) that corner is (0,0) and nothing moves.
    painter.translate(-paint.topLeft());
    int drawn = 0;
    bool stopped = false;
    const PageProgress follow = [&](int done, int total) {
        // Remembers how many pages were finished before a stop, for the message to the operator.
        drawn = done;
        if (progress && !progress(done, total)) {
            stopped = true;
            return false;
        }
        return true;
    };
    const bool ok = paintPages(
        source, painter, s, from, to, [&] { return printer.newPage(); }, follow);
    // Asked while the painter is still active: a device drops its job only before it ends.
    const bool dropped = stopped && abort && abort();
    painter.end();
    if (stopped) {
        if (error)
            *error = stoppedText(dropped, drawn, to - from);
        return false;
    }
    // Here paintPages failed without a stop, which means the device refused a new page.
    if (!ok && error)
        *error = QStringLiteral("Печать прервана");
    return ok;
}

} // namespace report
