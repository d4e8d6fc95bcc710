// Helpers that read PDFs for tests.
#include "tests/platform/report/pdf_tools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace pdftools {

namespace {

// Starts the tool, waits at most 120000 ms (two minutes) for it, and returns only its standard
// output; stderr is dropped. A run that ends abnormally reports exit code -1 instead of its own
// code.
QByteArray run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// One page as a PNG file in dir; returns its path.
QString renderPageFile(const QString& pdf, int page, int dpi, const QTemporaryDir& dir) {
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // With -singlefile pdftoppm writes exactly prefix + ".png", with no page number appended,
    // which is the path returned below.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                     QString::number(page), QStringLiteral("-l"), QString::number(page),
                                     QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    return prefix + QStringLiteral(".png");
}

} // namespace

QString text(const QString& pdf, int firstPage, int lastPage) {
    QStringList args;
    // Without a first page, pdftotext reads the whole file. A zero last page means the first page
    // alone, so text(pdf, 3) passes "-f 3 -l 3". The trailing "-" sends the text to stdout.
    if (firstPage > 0)
        args << QStringLiteral("-f") << QString::number(firstPage) << QStringLiteral("-l")
             << QString::number(lastPage > 0 ? lastPage : firstPage);
    args << QStringLiteral("-layout") << pdf << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), args));
}

QVector<Word> words(const QString& pdf, int page) {
    const QString html =
        QString::fromUtf8(run(QStringLiteral("pdftotext"),
                              {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                               QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")}));
    // Matches the word elements of the -bbox HTML, capturing the four corner coordinates in points
    // and the escaped word text.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // Points to millimetres: 72 pt is 25.4 mm, so a word starting at 144 pt lies at 50.8 mm.
    const double mm = 25.4 / 72;
    QVector<Word> result;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        // "&amp;" is unescaped last, so an escaped "&amp;lt;" becomes the literal "&lt;" and not
        // "<".
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        result.append({QRectF(QPointF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm),
                              QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm)),
                       text});
    }
    return result;
}

int pageCount(const QString& pdf) {
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Returns -1 when pdfinfo gives no "Pages:" line, for instance when it cannot read the file.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QImage renderPage(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    // The temporary directory is deleted on return, after QImage has read the PNG. A missing PNG
    // gives a null image.
    return QImage(renderPageFile(pdf, page, dpi, dir));
}

QStringList decodePage(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString png = renderPageFile(pdf, page, dpi, dir);
    // With -q zbarimg prints only one line per symbol found. Empty lines, such as the one after
    // the final newline, are dropped below.
    const QString out = QString::fromUtf8(run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}));
    QStringList lines;
    for (const QString& l : out.split(QLatin1Char('\n')))
        if (!l.isEmpty())
            lines << l;
    return lines;
}

QStringList decodeBand(const QString& pdf, int page, double topMm, double heightMm, int dpi) {
    // zbar reports a linear code once per picture however often it appears, so each band of
    // the page is read on its own.
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("band"));
    // Converts mm to whole pixels at dpi: 10 mm at 300 dpi is 10*300/25.4 = 118.1, so 118. The
    // band is always px(210) wide, the full A4 width, about 2480 px at 300 dpi.
    const auto px = [dpi](double mm) { return QString::number(qRound(mm * dpi / 25.4)); };
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
         QStringLiteral("-l"), QString::number(page), QStringLiteral("-x"), QStringLiteral("0"),
         QStringLiteral("-y"), px(topMm), QStringLiteral("-W"), px(210), QStringLiteral("-H"), px(heightMm),
         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    const QString out = QString::fromUtf8(
        run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), prefix + QStringLiteral(".png")}));
    QStringList lines;
    for (const QString& l : out.split(QLatin1Char('\n')))
        if (!l.isEmpty())
            lines << l;
    return lines;
}

QStringList decodeImage(const QImage& image) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("part.png"));
    // An image that cannot be written gives an empty list, the same result as a picture with no
    // codes.
    if (!image.save(png))
        return {};
    const QString out = QString::fromUtf8(run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}));
    QStringList lines;
    for (const QString& l : out.split(QLatin1Char('\n')))
        if (!l.isEmpty())
            lines << l;
    return lines;
}

} // namespace pdftools
