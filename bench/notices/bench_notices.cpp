// Notices per second to PDF with the standard template, against the floor of a bare QPdfWriter loop
// drawing the same pages (their texts, QR code, barcode and logo); peak memory; time until the
// preview shows its first page.
#include "notices/core/notice_functions.h"
#include "platform/report/report.h"
#include "platform/report/report_layout.h"
#include "platform/report/table_data_source.h"
#include "platform/report/ui/page_view.h"
#include "platform/report/ui/preview_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextStream>
#include <ctime>
#include <sys/resource.h>

namespace {

// Peak resident set size of the process so far, as getrusage reports it (kilobytes on Linux). It
// never goes down, so the value read after the export also covers the preview's peak that came
// before it.
long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Processor time of this process in seconds: on a machine shared with other work the wall-clock
// times of the two loops depend on the load, their processor times much less.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Whole seconds and nanoseconds are folded into one double: for example, 2 s and 500 000 000
    // ns give 2.5.
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Current resident size from the second field of /proc/self/statm, counted at 4 KiB per page: a
// resident field of 2500 gives 10000. Gives 0 if the file cannot be opened, and 0 if the field is
// missing, since value(1) is then empty.
long currentKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(f.readAll()).split(QLatin1Char(' ')).value(1).toLong() * 4;
}

// Builds count rows of 15 columns, in the order of the column list. The values change with the row
// index: the street every 500 rows, the house every 100, the entrance cycling 1 to 4 and the flat
// cycling 1 to 100.
std::shared_ptr<report::TableDataSource> syntheticSubscribers(int count) {
    auto rows = std::make_shared<report::TableDataSource>(
        QStringList{"id_abonenta", "fio", "city", "street", "n_dom_s_literoy", "korpus", "n_podezda",
                    "n_kvartiri", "nlk", "znachenie", "some_value", "xxx", "kopl", "koplsh", "ssumma"});
    for (int i = 0; i < count; ++i) {
        // Row 5 gives 100 + 185 + 0.25 = 285.25. The three columns derived from it are 285.25 -
        // 350, 285.25 and 285.25 + 1e9.
        const double kopl = 100 + (i * 37) % 5000 + (i % 4) * 0.25;
        rows->appendRow({qint64(100000 + i), QStringLiteral("АБОНЕНТ %1 ИВАНОВИЧ").arg(i), "МОСКВА",
                         QStringLiteral("УЛИЦА %1").arg(i / 500), QString::number(1 + i / 100), "",
                         qint64(1 + i % 4), qint64(1 + i % 100), QString::number(1 + i % 100), 350.0, 350.0,
                         kopl - 350, kopl, kopl + 1000000000, 1000.0});
    }
    return rows;
}

// Registers the synthetic rows and two one-row tables under fixed source names, sets one variable
// and installs the notice functions into the report's data. main calls it only after load has
// succeeded.
void bind(report::Report& r, int count) {
    r.setDataSource(QStringLiteral("frxDBDataset1"), syntheticSubscribers(count));
    auto requisites = std::make_shared<report::TableDataSource>(
        QStringList{"nazvanie", "r_shet", "k_shet", "bank", "bik", "inn", "tel"},
        QVector<QVariantList>{{"ООО \"ДОМОФОН-СЕРВИС\"", "40702810900000000001", "30101810400000000225",
                               "ПАО СБЕРБАНК", "044525225", "5050505050", "8 (495) 123-45-67"}});
    r.setDataSource(QStringLiteral("frxDBDataset2"), requisites);
    r.setDataSource(QStringLiteral("frxDBDataset3"),
                    std::make_shared<report::TableDataSource>(
                        QStringList{"text_baner"}, QVector<QVariantList>{{"Оплачивайте вовремя!"}}));
    // The value carries its own single quotes inside the string.
    r.setVariable(QStringLiteral("mesy"), QStringLiteral("'Ноябрь 2016г. '"));
    notices::installNoticeFunctions(r.data());
}

} // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform so the preview can be built without a display. A
    // QT_QPA_PLATFORM that is already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 10000;
    QTextStream out(stdout);
    QTemporaryDir dir;
    // The template is looked for in report/ next to the executable.
    const QString templatePath =
        QCoreApplication::applicationDirPath() + QStringLiteral("/report/Квитанция.fr3");

    report::Report r;
    if (!r.load(templatePath)) {
        out << r.errorText() << "\n";
        return 1;
    }
    bind(r, count);

    // Time until the preview shows its first page.
    QElapsedTimer t;
    t.start();
    {
        // The block ends the dialog's lifetime before the export is timed.
        report::ui::PreviewDialog preview(r.prepare());
        preview.show();
        // repaint paints at once rather than scheduling a paint, so elapsed is read only after the
        // first page has been drawn.
        preview.pageView()->viewport()->repaint();
        const qint64 firstPageMs = t.elapsed();
        const long before = currentKb();
        for (int i = 0; i < 300; ++i) {
            // count / 300 is integer division. With 10000 notices the step is 33, giving pages 0,
            // 33, ... 9867. With fewer than 300 notices the step is 0, and every call shows page
            // 0.
            preview.pageView()->goToPage(i * (count / 300));
            preview.pageView()->viewport()->repaint();
        }
        out << "preview: " << count << " notices, first page shown after " << firstPageMs << " ms; memory "
            << before / 1024 << " MB before and " << currentKb() / 1024
            << " MB after paging through 300 pages\n";
    }

    // Text items of one notice, for the report.
    const auto pages = r.prepare();
    int texts = 0;
    // Only the first page is counted, and the result is reported as the text items of one notice.
    for (const auto& d : pages->page(0).items)
        texts += d.kind == report::DisplayItem::Kind::Text && !d.text.isEmpty() ? 1 : 0;

    t.restart();
    double cpu = cpuSeconds();
    if (!r.exportPdf(dir.filePath(QStringLiteral("notices.pdf")))) {
        out << r.errorText() << "\n";
        return 1;
    }
    const double reportSeconds = t.elapsed() / 1000.0;
    const double reportCpu = cpuSeconds() - cpu;
    // Read after the export. Because the peak never falls, this figure is the larger of the
    // preview's peak and the export's.
    const long reportPeak = peakKb();

    // The floor: the same pages drawn straight onto a QPdfWriter of the same resolution and
    // compression, each with its own texts at their places in their fonts, its own QR code and
    // barcode as pictures, the logo and the frames. Each page's content is taken from the layout
    // untimed; only the drawing is timed.
    double floorSeconds = 0, floorCpu = 0;
    {
        QPdfWriter writer(dir.filePath(QStringLiteral("floor.pdf")));
        // At 600 dpi, s is about 23.62 pixels per millimetre, so a 10 mm wide item becomes about
        // 236 px. Margins are set to zero so the painter's origin is the page corner, where the
        // layout's millimetre coordinates start.
        writer.setResolution(600);
        QPageLayout layout = pages->pageLayout();
        layout.setMinimumMargins(QMarginsF());
        layout.setMargins(QMarginsF());
        writer.setPageLayout(layout);
        const double s = 600 / 25.4;
        const auto px = [s](const QRectF& mm) {
            return QRectF(mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s);
        };
        QElapsedTimer wall;
        wall.start();
        cpu = cpuSeconds();
        // The painter is begun after both clocks start, so its setup counts as drawing.
        QPainter p(&writer);
        qint64 untimedNs = 0;
        double untimedCpu = 0;
        for (int page = 0; page < count; ++page) {
            // Building each page's display list is measured on both clocks and subtracted at the
            // end.
            const qint64 before = wall.nsecsElapsed();
            const double beforeCpu = cpuSeconds();
            const report::PageDisplayList list = pages->page(page);
            untimedNs += wall.nsecsElapsed() - before;
            untimedCpu += cpuSeconds() - beforeCpu;
            // The writer already holds one page when painting begins, so a new page is added
            // before every page except the first.
            if (page > 0)
                writer.newPage();
            for (const report::DisplayItem& d : list.items) {
                const QRectF rect = px(d.rect);
                switch (d.kind) {
                case report::DisplayItem::Kind::Text:
                    // The frame is drawn before the text, so the text lies on top. Its width is in
                    // millimetres and is scaled like the rectangles.
                    if (d.frameSides) {
                        p.setPen(QPen(Qt::black, d.penWidth * s));
                        p.drawRect(rect);
                    }
                    p.setFont(d.font);
                    p.setPen(d.color);
                    p.drawText(d.textRect.isEmpty() ? rect : px(d.textRect), d.flags, d.text);
                    break;
                case report::DisplayItem::Kind::Line:
                    p.setPen(QPen(Qt::black, d.penWidth * s));
                    p.drawLine(rect.topLeft(), rect.bottomRight());
                    break;
                case report::DisplayItem::Kind::Rect:
                    p.setPen(QPen(Qt::black, d.penWidth * s));
                    p.drawRect(rect);
                    break;
                case report::DisplayItem::Kind::Image:
                // QR codes, barcodes and the logo all arrive as images scaled into their
                // rectangles.
                case report::DisplayItem::Kind::Bars:
                    p.setPen(Qt::black);
                    p.drawImage(rect, d.image);
                    break;
                }
            }
        }
        // end() finishes writing the file, so that cost is inside the floor's time.
        p.end();
        floorSeconds = (wall.nsecsElapsed() - untimedNs) / 1e9;
        floorCpu = cpuSeconds() - cpu - untimedCpu;
    }

    // For example, 10000 notices in 20 s give 500 notices per second.
    out << "notices to PDF: " << count << " in " << reportSeconds << " s, " << count / reportSeconds
        << " notices/s (" << texts << " text items, a QR code, a barcode and a picture each)\n";
    out << "bare QPdfWriter loop, the same pages: " << count << " pages in " << floorSeconds << " s, "
        << count / floorSeconds << " pages/s\n";
    // Both clocks are compared. A ratio of 4 means the report took four times the bare drawing,
    // for example 20 s against 5 s.
    out << "ratio (notices / floor time): " << reportSeconds / floorSeconds << " wall clock, "
        << reportCpu / floorCpu << " processor time (" << reportCpu << " s against " << floorCpu << " s)\n";
    out << "peak memory: " << reportPeak / 1024 << " MB\n";
    return 0;
}
