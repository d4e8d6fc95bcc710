// Report engine: bands over rows and pagination, expressions and formats, pictures, template errors.
#include "platform/report/page_painter.h"
#include "platform/report/report.h"
#include "platform/report/report_layout.h"
#include "platform/report/table_data_source.h"
#include "platform/report/text_template.h"
#include "tests/platform/report/pdf_tools.h"

#include <QDate>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

namespace {

// Builds the shared template: an A4 page with 10 mm margins, a 10 mm page header that prints the
// page number and the total, a master band over frxDBDataset1 with the given height and
// maxRowsPerPage, and a 10 mm footer. The third argument is pasted into the master band, so a test
// can add its own items. With a height of 100, for instance, the band's attribute reads
// height="100".
QByteArray masterTemplate(double bandHeight, int maxRows, const QString& extraItems = QString()) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page size="A4" left="10" top="10" right="10" bottom="10"/>
  <band type="pageHeader" height="10"><text x="0" y="0" w="190" h="8">Заголовок стр. [Page#] из [TotalPages#]</text></band>
  <band type="master" dataset="frxDBDataset1" height="%1" maxRowsPerPage="%2">
    <text x="0" y="0" w="120" h="6">Абонент [frxDBDataset1."fio"]</text>
    <text x="120" y="0" w="60" h="6" align="right">[frxDBDataset1."kopl" #0,00]</text>
    %3
  </band>
  <band type="pageFooter" height="10"><text x="0" y="0" w="190" h="8">Подвал</text></band>
</report>)")
        .arg(bandHeight)
        .arg(maxRows)
        .arg(extraItems)
        .toUtf8();
}

// Three rows in a fixed order, ПЕРВЫЙ, ВТОРОЙ and ТРЕТИЙ, with a positive, a zero and a negative
// kopl. masterBandPerRow walks its names in this order to match rows to pages.
std::shared_ptr<TableDataSource> threeSubscribers() {
    return std::make_shared<TableDataSource>(QStringList{QStringLiteral("fio"), QStringLiteral("kopl")},
                                             QVector<QVariantList>{{QStringLiteral("ПЕРВЫЙ"), 1100.5},
                                                                   {QStringLiteral("ВТОРОЙ"), 0.0},
                                                                   {QStringLiteral("ТРЕТИЙ"), -700.0}});
}

// Counts which rows the layout reads, to show that a page reads only its own rows.
class CountingSource : public DataSource {
public:
    // Stores no data: the number of rows is all it keeps, and every value is made from the row
    // number when it is asked for.
    explicit CountingSource(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    // Only "fio" and "kopl" resolve. Any other name gives -1.
    int fieldIndex(const QString& name) const override {
        return name == QLatin1String("fio") ? 0 : name == QLatin1String("kopl") ? 1 : -1;
    }
    // Records each row asked for before answering. fio returns the row number as text, so row 9995
    // prints as "Абонент 9995", and kopl returns the same number as a double.
    QVariant value(int row, int field) const override {
        rowsRead.insert(row);
        return field == 0 ? QVariant(QString::number(row)) : QVariant(double(row));
    }
    // Mutable so that the const value() can record reads. The set grows across calls and is never
    // cleared.
    mutable QSet<int> rowsRead;

private:
    int m_rows;
};

} // namespace

// The slots are declared here and defined below. The private QTemporaryDir is shared by every test
// for its PDFs and template files.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void longTextShrinksIntoItsBox_data();
    void longTextShrinksIntoItsBox();
    void growingTextPushesWhatIsBelow_data();
    void growingTextPushesWhatIsBelow();
    void growingBandsPaginate_data();
    void growingBandsPaginate();
    void tableRowTakesItsTallestCell();
    void tallBandCutAtItsSplitLine();
    void masterBandPerRow_data();
    void masterBandPerRow();
    void pageReadsOnlyItsRows();
    void printBackEndDrawsChosenPages();
    void expressions_data();
    void expressions();
    void missingPictureLeavesEmptyPlace();
    void malformedTemplate_data();
    void malformedTemplate();
    void missingFileIsAnError();

private:
    QTemporaryDir m_dir;
};

// Worked numbers: the page is 297 mm tall, less 20 mm of margins and 20 mm of header and footer,
// which leaves 257 mm. At 120 mm, two bands take 240 mm and three would take 360 mm, so the split
// is {2, 1}. At 128.5 mm, two bands fill exactly 257 mm and still share a page, so a band that
// ends exactly at the limit counts as fitting.
void TestReportEngine::masterBandPerRow_data() {
    QTest::addColumn<double>("bandHeight");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QList<int>>("bandsPerPage");
    // A4 with 10 mm margins, 10 mm header and footer: 257 mm for master bands.
    QTest::newRow("all three fit on one page") << 50.0 << 0 << 1 << QList<int>{3};
    QTest::newRow("two per page") << 120.0 << 0 << 2 << QList<int>{2, 1};
    QTest::newRow("one per page by height") << 200.0 << 0 << 3 << QList<int>{1, 1, 1};
    QTest::newRow("one per page by limit") << 50.0 << 1 << 3 << QList<int>{1, 1, 1};
    QTest::newRow("exactly fitting bands") << 128.5 << 0 << 2 << QList<int>{2, 1};
}

// Exports through the full Report path and checks the PDF page by page. Each page must hold its
// own number of "Абонент " bands, a header naming the page and the final total, and the footer.
void TestReportEngine::masterBandPerRow() {
    QFETCH(double, bandHeight);
    QFETCH(int, maxRows);
    QFETCH(int, pages);
    QFETCH(QList<int>, bandsPerPage);

    Report r;
    QVERIFY2(r.loadFromData(masterTemplate(bandHeight, maxRows), QStringLiteral("master.fr3")),
             qPrintable(r.errorText()));
    r.setDataSource(QStringLiteral("frxDBDataset1"), threeSubscribers());
    const QString pdf = m_dir.filePath(QStringLiteral("master.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
    QCOMPARE(pdftools::pageCount(pdf), pages);

    const QStringList names{QStringLiteral("ПЕРВЫЙ"), QStringLiteral("ВТОРОЙ"), QStringLiteral("ТРЕТИЙ")};
    int row = 0;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdftools::text(pdf, page);
        QCOMPARE(text.count(QStringLiteral("Абонент ")), bandsPerPage[page - 1]);
        QVERIFY(text.contains(QStringLiteral("Заголовок стр. %1 из %2").arg(page).arg(pages)));
        QVERIFY(text.contains(QStringLiteral("Подвал")));
        // `row` runs on across pages, so the names must follow one another without gaps or repeats
        // from page to page.
        for (int i = 0; i < bandsPerPage[page - 1]; ++i, ++row)
            QVERIFY2(text.contains(QStringLiteral("Абонент ") + names[row]), qPrintable(text));
    }
    // The test data must account for all three rows between them.
    QCOMPARE(row, 3);
    // The rows come in the order of the data set.
    const QString all = pdftools::text(pdf);
    // Across the whole text, the rows appear in the order the data set holds them.
    QVERIFY(all.indexOf(names[0]) < all.indexOf(names[1]) && all.indexOf(names[1]) < all.indexOf(names[2]));
}

// 10000 rows in 50 mm bands: 257 / 50 gives 5 whole bands a page, and 10000 / 5 gives 2000 pages.
// Asking for the last page, index 1999, must read only rows 9995 to 9999.
void TestReportEngine::pageReadsOnlyItsRows() {
    auto tmpl = std::make_shared<ReportTemplate>();
    QString error;
    QVERIFY2(tmpl->loadFromData(masterTemplate(50, 0), QStringLiteral("lazy.fr3"), QString(), &error),
             qPrintable(error));
    auto source = std::make_shared<CountingSource>(10000);
    ReportData data;
    data.setDataSource(QStringLiteral("frxDBDataset1"), source);
    ReportLayout layout(tmpl, data);
    // The layout is built and counted before any page is drawn. Because rowsRead is checked
    // afterwards and holds only five rows, neither construction, rowsPerPage nor pageCount may
    // read values.
    QCOMPARE(layout.rowsPerPage(), 5);
    QCOMPARE(layout.pageCount(), 2000);
    const PageDisplayList last = layout.page(1999);
    QCOMPARE(source->rowsRead, (QSet<int>{9995, 9996, 9997, 9998, 9999}));
    int texts = 0;
    // Every fio on the last page is 9995 to 9999 as text, so exactly five items start with
    // "Абонент 999".
    for (const DisplayItem& d : last.items)
        texts += d.text.startsWith(QStringLiteral("Абонент 999")) ? 1 : 0;
    QCOMPARE(texts, 5);
}

// At 200 mm, only one band fits a page, so the report has three pages, one row each. print() is
// asked for pages 2 to 3. The printed file having two pages, led by ВТОРОЙ, shows the range is
// 1-based and includes both ends.
void TestReportEngine::printBackEndDrawsChosenPages() {
    Report r;
    QVERIFY(r.loadFromData(masterTemplate(200, 0), QStringLiteral("print.fr3")));
    r.setDataSource(QStringLiteral("frxDBDataset1"), threeSubscribers());
    const QString exported = m_dir.filePath(QStringLiteral("exported.pdf"));
    QVERIFY(r.exportPdf(exported));
    // A paged device that paints inside its own margins, as a printer does.
    const QString printed = m_dir.filePath(QStringLiteral("printed.pdf"));
    {
        // The scope ends before the file is read back, so the writer is gone and the PDF is
        // complete on disk.
        QPdfWriter device(printed);
        device.setResolution(600);
        QString error;
        QVERIFY2(PagePainter::print(*r.prepare(), device, &error, 2, 3), qPrintable(error));
    }
    QCOMPARE(pdftools::pageCount(printed), 2);
    QVERIFY(pdftools::text(printed, 1).contains(QStringLiteral("ВТОРОЙ")));
    QVERIFY(pdftools::text(printed, 2).contains(QStringLiteral("ТРЕТИЙ")));
    // Same place on the paper as the exported page.
    const QImage a = pdftools::renderPage(exported, 2, 50), b = pdftools::renderPage(printed, 1, 50);
    QCOMPARE(a.size(), b.size());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96 ? 1 : 0;
    QVERIFY2(differing < 20, qPrintable(QString::number(differing)));
}

// Each row is a template text and what it must evaluate to against the data set up in
// expressions(). A comma in the format selects a comma as the decimal sign and a dot selects a
// dot. "# ##0" groups thousands with a space. Half values round away from zero, so 2.5 gives 3 and
// -2.5 gives -3.
void TestReportEngine::expressions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field, two decimals, comma") << R"([ds."kopl" #0,00])"
                                                << "1100,50";
    QTest::newRow("dot separator") << R"([ds."kopl" #0.00])"
                                   << "1100.50";
    QTest::newRow("thousands grouped") << R"([ds."big" # ##0,00])"
                                       << "1 234 567,89";
    QTest::newRow("whole, half up") << R"([ds."half" #0])"
                                    << "3";
    QTest::newRow("negative half away from zero") << R"([ds."neghalf" #0])"
                                                  << "-3";
    // 2.675 is stored in binary as slightly less than 2.675, yet it must print 2,68: it rounds as
    // the decimal was written.
    QTest::newRow("binary noise rounds as written") << R"([ds."noisy" #0,00])"
                                                    << "2,68";
    QTest::newRow("plain whole number") << R"([ds."whole"])"
                                        << "350";
    // 0.1 + 0.2 is not exactly 0.3 in binary. A number printed without a format loses that noise
    // and takes a comma.
    QTest::newRow("plain fraction") << R"([ds."sum"])"
                                    << "0,3";
    QTest::newRow("integer field") << R"([ds."id"])"
                                   << "100245";
    // Amounts (money columns reach the report as Money) are formatted from their kopecks.
    QTest::newRow("amount grouped") << R"([ds."debt" # ##0,00])"
                                    << "-1 234 567,89";
    // 35050 kopecks print as 350,5: without a format, trailing zeros are dropped. -250 kopecks,
    // -2,50, rounds to -3.
    QTest::newRow("amount plain without trailing zeros") << R"([ds."paid"])"
                                                         << "350,5";
    QTest::newRow("amount to whole roubles, half away from zero") << R"([ds."ahead" #0])"
                                                                  << "-3";
    QTest::newRow("amount with more decimals than kopecks") << R"([ds."paid" #0.0000])"
                                                            << "350.5000";
    // 9007199254740993 kopecks is 2^53 + 1, which no double holds. The exact digits can only come
    // from the kopecks themselves.
    QTest::newRow("amount beyond a double's 53 bits") << R"([ds."huge" #0,00])"
                                                      << "90071992547409,93";
    QTest::newRow("date format") << R"([ds."day" #dd.MM.yyyy])"
                                 << "31.05.2016";
    // The angle brackets around the expression show that a null value or an unknown field yields
    // nothing at all.
    QTest::newRow("null is empty") << R"(<[ds."nothing" #0,00]>)"
                                   << "<>";
    QTest::newRow("unknown field is empty") << R"(<[ds."missing"]>)"
                                            << "<>";
    // The variable's value is a quoted literal with two trailing blanks. Added to the template's
    // own three, that makes the five in the expected text.
    QTest::newRow("text variable keeps blanks") << "К оплате за  [mesy]   "
                                                << "К оплате за  Ноябрь Декабрь 2016г.     ";
    QTest::newRow("year variable") << "[god]"
                                   << "01.01.2016. - 31.12.2016.";
    QTest::newRow("numeric variable with format") << "[n #0,00]"
                                                  << "12,00";
    QTest::newRow("variable naming a field") << "[tel]"
                                             << "8-800";
    // req is not the master data set, so its field comes from the first of its two rows.
    QTest::newRow("other data set reads its first row") << R"([req."inn"])"
                                                        << "5050505050";
    QTest::newRow("function call") << R"([Join(ds."id", '-', req."inn")])"
                                   << "100245-5050505050";
    QTest::newRow("quote inside a literal") << "['it''s']"
                                            << "it's";
    // "[[" is a literal "[". The "x]" after it stays plain text, and the next "[" opens an
    // expression.
    QTest::newRow("escaped bracket") << "[[x] [ds.\"id\"]"
                                     << "[x] 100245";
}

// ds holds one row, and the context names it the master. setVariable takes expression text: quoted
// literals, a bare number, or a field reference as with tel. Join joins its arguments' text with
// nothing between them. parse returns null and fills the error when the text does not parse.
void TestReportEngine::expressions() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ReportData data;
    data.setDataSource(
        QStringLiteral("ds"),
        std::make_shared<TableDataSource>(
            QStringList{"kopl", "big", "half", "neghalf", "noisy", "whole", "sum", "id", "day", "nothing",
                        "debt", "paid", "ahead", "huge"},
            QVector<QVariantList>{{1100.5, 1234567.891, 2.5, -2.5, 2.675, 350.0, 0.1 + 0.2, qint64(100245),
                                   QDate(2016, 5, 31), QVariant(),
                                   QVariant::fromValue(money::Money::fromKopecks(-123456789)),
                                   QVariant::fromValue(money::Money::fromKopecks(35050)),
                                   QVariant::fromValue(money::Money::fromKopecks(-250)),
                                   QVariant::fromValue(money::Money::fromKopecks(9007199254740993))}}));
    data.setDataSource(
        QStringLiteral("req"),
        std::make_shared<TableDataSource>(
            QStringList{"inn", "tel"}, QVector<QVariantList>{{"5050505050", "8-800"}, {"1111111111", "x"}}));
    QVERIFY(data.setVariable(QStringLiteral("mesy"), QStringLiteral("'Ноябрь Декабрь 2016г.  '")));
    QVERIFY(data.setVariable(QStringLiteral("god"), QStringLiteral("'01.01.2016. - 31.12.2016.'")));
    QVERIFY(data.setVariable(QStringLiteral("n"), QStringLiteral("12")));
    QVERIFY(data.setVariable(QStringLiteral("tel"), QStringLiteral("req.\"tel\"")));
    data.setFunction(QStringLiteral("Join"), [](const QVariantList& args) {
        QString s;
        for (const QVariant& a : args)
            s += a.toString();
        return QVariant(s);
    });
    QString error;
    auto t = TextTemplate::parse(text, &error);
    QVERIFY2(t, qPrintable(error));
    EvalContext context;
    context.data = &data;
    context.masterName = QStringLiteral("ds");
    QCOMPARE(t->evaluate(context), expected);
}

// A 40 × 20 mm black picture sits next to one whose file does not exist. Loading and export must
// still succeed, and the text below must still print.
void TestReportEngine::missingPictureLeavesEmptyPlace() {
    // One picture that exists and one that does not, side by side.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    QVERIFY(logo.save(m_dir.filePath(QStringLiteral("logo.png"))));
    const QByteArray xml = R"(<report version="1"><page size="A4" left="0" top="0" right="0" bottom="0"/>
      <band type="master" height="60">
        <picture x="10" y="10" w="40" h="20" file="logo.png"/>
        <picture x="100" y="10" w="40" h="20" file="nowhere.jpg"/>
        <text x="10" y="40" w="100" h="6">после рисунков</text>
      </band></report>)";
    Report r;
    // The third argument is the folder that the relative file names in the template are resolved
    // against.
    QVERIFY2(r.loadFromData(xml, QStringLiteral("pictures.fr3"), m_dir.path()), qPrintable(r.errorText()));
    const QString pdf = m_dir.filePath(QStringLiteral("pictures.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
    QVERIFY(pdftools::text(pdf).contains(QStringLiteral("после рисунков")));
    const QImage page = pdftools::renderPage(pdf, 1, 72);
    QVERIFY(!page.isNull());
    // Pixels per millimetre at 72 dpi, about 2.835.
    const double px = 72 / 25.4;
    // Counts dark pixels inside a box given in millimetres, shrunk by one pixel on each side to
    // keep edge anti-aliasing out. For the 40 × 20 mm logo at (10, 10), that is x from 29 to 139
    // and y from 29 to 84, about 6100 pixels, well over the 500 asked.
    auto darkPixels = [&](double xMm, double yMm, double wMm, double hMm) {
        int dark = 0;
        for (int y = int(yMm * px) + 1; y < int((yMm + hMm) * px) - 1; ++y)
            for (int x = int(xMm * px) + 1; x < int((xMm + wMm) * px) - 1; ++x)
                dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    QVERIFY(darkPixels(10, 10, 40, 20) > 500);
    // The missing picture must leave its place blank, with no frame or mark drawn.
    QCOMPARE(darkPixels(100, 10, 40, 20), 0);
}

void TestReportEngine::malformedTemplate_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("broken XML")
        << QByteArray(
               "<report>\n<band type=\"master\" height=\"10\">\n<text x=\"1\">a</txt>\n</band></report>")
        << 3 << "";
    QTest::newRow("unknown item")
        << QByteArray(
               "<report>\n<band type=\"master\" height=\"10\">\n\n<ellipse x=\"1\"/>\n</band></report>")
        << 4 << "ellipse";
    QTest::newRow("not a number")
        << QByteArray(
               "<report>\n<band type=\"master\" height=\"10\">\n<text x=\"1,5mm\">a</text>\n</band></report>")
        << 3 << "1,5mm";
    QTest::newRow("unclosed expression")
        << QByteArray("<report>\n<band type=\"master\" height=\"10\">\n<text>Счет "
                      "[frxDBDataset1.\"id\"</text>\n</band></report>")
        << 3 << "]";
    QTest::newRow("bad expression")
        << QByteArray("<report>\n<band type=\"master\" "
                      "height=\"10\">\n<text>[frxDBDataset1.id]</text>\n</band></report>")
        << 3 << "frxDBDataset1";
    QTest::newRow("unknown band") << QByteArray("<report>\n\n<band type=\"detail\" height=\"10\"/></report>")
                                  << 3 << "detail";
    // With no maxRowsPerPage set, the band may print several times a page, and a splitAt on it is
    // refused.
    QTest::newRow("split of a band printed more than once a page")
        << QByteArray("<report>\n\n<band type=\"master\" height=\"10\" splitAt=\"5\"/></report>") << 3
        << "splitAt";
    // A split line at the band's own height of 10 is refused too, so the line must lie above the
    // band's bottom.
    QTest::newRow("split below the band")
        << QByteArray("<report>\n\n<band type=\"master\" height=\"10\" maxRowsPerPage=\"1\" "
                      "splitAt=\"10\"/></report>")
        << 3 << "splitAt";
    QTest::newRow("newer format") << QByteArray("<report version=\"2\">\n</report>") << 1 << "2";
    QTest::newRow("bad barcode type")
        << QByteArray("<report>\n<band type=\"master\" height=\"10\">\n<barcode "
                      "type=\"ean13\">1</barcode>\n</band></report>")
        << 3 << "ean13";
}

// Loads from a file whose name is Cyrillic, so the path in the message must survive that. A failed
// load must leave no template behind.
void TestReportEngine::malformedTemplate() {
    QFETCH(QByteArray, xml);
    QFETCH(int, line);
    QFETCH(QString, fragment);
    const QString path = m_dir.filePath(QStringLiteral("Кривой.fr3"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml);
    f.close();
    Report r;
    QVERIFY(!r.load(path));
    QVERIFY(!r.hasTemplate());
    QVERIFY2(r.errorText().contains(path), qPrintable(r.errorText()));
    // The message names the line in the form "строка N:".
    QVERIFY2(r.errorText().contains(QStringLiteral("строка %1:").arg(line)), qPrintable(r.errorText()));
    QVERIFY2(r.errorText().contains(fragment), qPrintable(r.errorText()));
    // A report whose template failed to load has no pages.
    QCOMPARE(r.prepare()->pageCount(), 0);
}

// A file that does not exist is a load error, and the message names its path.
void TestReportEngine::missingFileIsAnError() {
    Report r;
    const QString path = m_dir.filePath(QStringLiteral("нет.fr3"));
    QVERIFY(!r.load(path));
    QVERIFY(r.errorText().contains(path));
}

// A nine-word line that stays on one line, and a doubled month list with wrap="1". Both must fit
// the same small box.
void TestReportEngine::longTextShrinksIntoItsBox_data() {
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("text");
    const QString line = QStringLiteral(
        "Январь Февраль Март Апрель Май Июнь Июль Август Сентябрь Октябрь Ноябрь Декабрь 2016г.");
    QTest::newRow("one line") << QStringLiteral("minSize=\"3\"")
                              << QStringLiteral("Январь Февраль Март Апрель Май Июнь 2016г.");
    QTest::newRow("wrapped") << QStringLiteral("wrap=\"1\" minSize=\"3\"") << line + QLatin1Char(' ') + line;
}

// Every word must be in the PDF text in order, and each word's box must lie within the 40 × 6 mm
// item.
void TestReportEngine::longTextShrinksIntoItsBox() {
    // A 9-point text far wider than its box of 40 × 6 mm at (20, 20) on the page.
    QFETCH(QString, attributes);
    QFETCH(QString, text);
    const QByteArray xml =
        QStringLiteral("<report version=\"1\"><page size=\"A4\" left=\"0\" top=\"0\" right=\"0\" "
                       "bottom=\"0\"/><band type=\"master\" height=\"50\"><text x=\"20\" y=\"20\" "
                       "w=\"40\" h=\"6\" size=\"9\" %1>%2</text></band></report>")
            .arg(attributes, text)
            .toUtf8();
    report::Report r;
    QVERIFY2(r.loadFromData(xml, QStringLiteral("fit.fr3")), qPrintable(r.errorText()));
    const QString pdf = m_dir.filePath(QStringLiteral("fit.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
    QCOMPARE(pdftools::text(pdf).simplified(), text);
    // Every word's box (pdftotext -bbox, points) lies inside the item's box.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\""));
    // pdftotext reports its boxes in points: 72 / 25.4 points per millimetre, with one point of
    // slack. The item's x range of 20 to 60 mm is thus about 56.7 to 170.1 pt.
    const double mm = 72 / 25.4, slack = 1.0;
    int words = 0;
    for (auto it = word.globalMatch(html); it.hasNext(); ++words) {
        const auto m = it.next();
        QVERIFY2(m.captured(1).toDouble() >= 20 * mm - slack && m.captured(3).toDouble() <= 60 * mm + slack,
                 qPrintable(m.captured(0)));
        QVERIFY2(m.captured(2).toDouble() >= 20 * mm - slack && m.captured(4).toDouble() <= 26 * mm + slack,
                 qPrintable(m.captured(0)));
    }
    // Counting word boxes against words split on blanks checks that no word was broken into pieces
    // or merged with its neighbour.
    QCOMPARE(words, int(text.split(QLatin1Char(' ')).size()));
}

// A row of a table: the growing cell, a framed cell beside it and a bare text beside that; a framed
// cell of the next row. The framed cells of the row take the grown height, the bare text keeps its
// box, the next row moves down whole.
void TestReportEngine::tableRowTakesItsTallestCell() {
    // The items come back in template order, so indexes 0 to 3 are the grown cell, the framed cell
    // beside it, the bare text and the next row.
    const QByteArray xml =
        "<report version=\"1\"><page size=\"A4\" left=\"0\" top=\"0\" right=\"0\" bottom=\"0\"/>"
        "<band type=\"master\" height=\"12\">"
        "<text x=\"0\" y=\"0\" w=\"20\" h=\"6\" frame=\"all\" grow=\"1\">Длинный текст заявки, который не "
        "помещается в одну строку ячейки таблицы</text>"
        "<text x=\"20\" y=\"0\" w=\"20\" h=\"6\" frame=\"all\" valign=\"center\">12</text>"
        "<text x=\"40\" y=\"0\" w=\"20\" h=\"6\">без рамки</text>"
        "<text x=\"0\" y=\"6\" w=\"40\" h=\"6\" frame=\"all\">следующая строка</text></band></report>";
    auto tmpl = std::make_shared<ReportTemplate>();
    QString error;
    QVERIFY2(tmpl->loadFromData(xml, QStringLiteral("table.fr3"), QString(), &error), qPrintable(error));
    // Empty ReportData: a master band with no dataset attribute still prints once, on page 0.
    const PageDisplayList page = ReportLayout(tmpl, ReportData()).page(0);
    QCOMPARE(page.items.size(), 4);
    const DisplayItem &grown = page.items[0], &beside = page.items[1], &bare = page.items[2],
                      &next = page.items[3];
    QVERIFY2(grown.rect.height() > 9, qPrintable(QString::number(grown.rect.height())));
    QCOMPARE(beside.rect, QRectF(20, 0, 20, grown.rect.height()));
    QCOMPARE(bare.rect, QRectF(40, 0, 20, 6));
    QCOMPARE(next.rect, QRectF(0, grown.rect.bottom(), 40, 6));
}

// A band printed once a page, split at 150 mm: a row that fits stays on one page; a row whose text
// makes it taller than the page takes two, the part below the line (moved with the growth) at the
// top of the second.
void TestReportEngine::tallBandCutAtItsSplitLine() {
    // The top margin is 10 mm and the bottom margin 0, so a page offers 287 mm, and item tops on
    // the page include the 10 mm margin. The short row fits whole. Its "Низ" lies at 152 + 10 =
    // 162.
    const QByteArray xml =
        "<report version=\"1\"><page size=\"A4\" left=\"0\" top=\"10\" right=\"0\" bottom=\"0\"/>"
        "<band type=\"master\" dataset=\"frxDBDataset1\" height=\"280\" maxRowsPerPage=\"1\" splitAt=\"150\">"
        "<text x=\"0\" y=\"0\" w=\"30\" h=\"5\" grow=\"1\">[frxDBDataset1.\"fio\"]</text>"
        "<text x=\"0\" y=\"140\" w=\"40\" h=\"5\">Верх</text>"
        "<text x=\"0\" y=\"152\" w=\"40\" h=\"5\">Низ</text></band></report>";
    auto tmpl = std::make_shared<ReportTemplate>();
    QString error;
    QVERIFY2(tmpl->loadFromData(xml, QStringLiteral("split.fr3"), QString(), &error), qPrintable(error));
    auto rows = std::make_shared<TableDataSource>(QStringList{QStringLiteral("fio")});
    rows->appendRow({QStringLiteral("КОРОТКО")});
    // Sixty repeats make the 30 mm text grow enough that 280 + extra exceeds 287, so this row
    // needs two pages.
    rows->appendRow({QStringLiteral("ДЛИННО ").repeated(60)});
    ReportData data;
    data.setDataSource(QStringLiteral("frxDBDataset1"), rows);
    const ReportLayout layout(tmpl, data);
    QCOMPARE(layout.pageCount(), 3);
    // Keys are the first six characters of each text; QMap sorts them. "КОРОТКО" becomes "КОРОТК".
    auto texts = [&](int index) {
        QMap<QString, QRectF> out;
        for (const DisplayItem& d : layout.page(index).items)
            out.insert(d.text.left(6), d.rect);
        return out;
    };
    const auto whole = texts(0), top = texts(1), bottom = texts(2);
    QCOMPARE(whole.keys(), (QStringList{"Верх", "КОРОТК", "Низ"}));
    QCOMPARE(whole.value("Низ").top(), 162.0);
    QCOMPARE(top.keys(), (QStringList{"Верх", "ДЛИННО"}));
    const double extra = top.value("ДЛИННО").height() - 5;
    QVERIFY2(280 + extra > 287, qPrintable(QString::number(extra)));
    // "Верх" at 140 sits above the split. It moves down by the growth and the margin: 140 + 10 +
    // extra.
    QCOMPARE(top.value("Верх").top(), 150 + extra);
    QCOMPARE(bottom.keys(), QStringList{"Низ"});
    // The part below the split line, which has moved to 150 + extra, starts at the top margin of
    // the third page. "Низ" lies 2 mm below the split, so it lands at 10 + 2 = 12.
    QCOMPARE(bottom.value("Низ").top(), 12.0);
}

// Three ways text grows: many words, a word of 70 letters glued to "кв. 12" that no line can hold
// whole, and explicit line breaks.
void TestReportEngine::growingTextPushesWhatIsBelow_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("words") << QStringLiteral(
        "ООО \"УПРАВЛЯЮЩАЯ КОМПАНИЯ ДОМОФОННОГО ОБСЛУЖИВАНИЯ И ТЕХНИЧЕСКОГО СОПРОВОЖДЕНИЯ ЖИЛОГО ФОНДА\"");
    QTest::newRow("a word wider than the box")
        << QStringLiteral("кв. 12") + QString(70, QChar(0x0416)) + QStringLiteral(" конец");
    QTest::newRow("line breaks") << QStringLiteral("Первая\nВторая\nТретья\nЧетвёртая");
}

// The text is escaped because it holds quotes that would break the XML. The frame and the divider
// span the grown text's row, so their bottoms stretch by the growth while their tops stay. "Рядом"
// shares the row and keeps its top. "Ниже" and "Подпись" move down by the growth, whether inside
// the frame or outside it.
void TestReportEngine::growingTextPushesWhatIsBelow() {
    // A framed block of 100 × 20 mm split by a line at x = 50; the growing text at (0, 2) is 40 × 5 mm,
    // "Рядом" shares its row, "Ниже" and "Подпись" lie under it, inside and outside the frame.
    QFETCH(QString, text);
    const QByteArray xml =
        QStringLiteral(
            "<report version=\"1\"><page size=\"A4\" left=\"0\" top=\"0\" right=\"0\" bottom=\"0\"/>"
            "<band type=\"master\" height=\"30\">"
            "<rect x=\"0\" y=\"0\" w=\"100\" h=\"20\"/><line x1=\"50\" y1=\"0\" x2=\"50\" y2=\"20\"/>"
            "<text x=\"0\" y=\"2\" w=\"40\" h=\"5\" size=\"9\" grow=\"1\">%1</text>"
            "<text x=\"50\" y=\"2\" w=\"40\" h=\"5\">Рядом</text>"
            "<text x=\"0\" y=\"7\" w=\"40\" h=\"5\">Ниже</text>"
            "<text x=\"0\" y=\"22\" w=\"40\" h=\"5\">Подпись</text></band></report>")
            .arg(text.toHtmlEscaped())
            .toUtf8();
    auto tmpl = std::make_shared<ReportTemplate>();
    QString error;
    QVERIFY2(tmpl->loadFromData(xml, QStringLiteral("grow.fr3"), QString(), &error), qPrintable(error));
    const ReportLayout layout(tmpl, ReportData());
    const PageDisplayList page = layout.page(0);
    QCOMPARE(page.items.size(), 6);
    const DisplayItem &frame = page.items[0], &divider = page.items[1], &grown = page.items[2];
    const DisplayItem &beside = page.items[3], &below = page.items[4], &outside = page.items[5];
    const double extra = grown.rect.height() - 5;
    QVERIFY2(extra > 3, qPrintable(QString::number(extra)));
    QCOMPARE(beside.rect.top(), 2.0);
    QCOMPARE(below.rect.top(), 7 + extra);
    QCOMPARE(outside.rect.top(), 22 + extra);
    QCOMPARE(frame.rect.top(), 0.0);
    QCOMPARE(frame.rect.bottom(), 20 + extra);
    QCOMPARE(divider.rect.bottom(), 20 + extra);

    Report r;
    QVERIFY2(r.loadFromData(xml, QStringLiteral("grow.fr3")), qPrintable(r.errorText()));
    const QString pdf = m_dir.filePath(QStringLiteral("grow.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
    // Every character of the text is on the page, inside the grown box, and no word covers another.
    const QVector<pdftools::Word> words = pdftools::words(pdf, 1);
    QString found;
    const double slack = 0.5;
    for (const pdftools::Word& w : words) {
        for (const pdftools::Word& other : words)
            QVERIFY2(&w == &other || !w.boxMm.adjusted(0.2, 0.2, -0.2, -0.2).intersects(other.boxMm),
                     qPrintable(w.text + QStringLiteral(" covers ") + other.text));
        if (QStringList{QStringLiteral("Рядом"), QStringLiteral("Ниже"), QStringLiteral("Подпись")}.contains(
                w.text))
            continue;
        QVERIFY2(w.boxMm.left() >= -slack && w.boxMm.right() <= 40 + slack && w.boxMm.top() >= 2 - slack &&
                     w.boxMm.bottom() <= 7 + extra + slack,
                 qPrintable(w.text));
        found += w.text;
    }
    // The words are joined with no separator, so the pieces of a broken long word join back into
    // it. Nothing may be lost or repeated.
    QCOMPARE(found, QString(text).remove(QLatin1Char(' ')).remove(QLatin1Char('\n')));
}

// 100 mm bands: two take 200 of the 257 mm, and three do not fit. By the estimates given, a 65 mm
// note grows its band by about 60 mm to 160. With a 100 mm band on either side, that makes 260,
// over 257, so each band gets a page. A 28 mm note adds about 23 mm, and 123 + 100 still fits.
void TestReportEngine::growingBandsPaginate_data() {
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QList<int>>("bandsPerPage");
    const QString tall = QStringLiteral("слово ").repeated(70);   // some 65 mm in a 30 mm column
    const QString middle = QStringLiteral("слово ").repeated(30); // some 28 mm
    // 257 mm between header and footer; bands of 100 mm: two per page while nothing grows much.
    QTest::newRow("short notes") << QStringList{"", "один", ""} << QList<int>{2, 1};
    QTest::newRow("tall second note") << QStringList{"", tall, ""} << QList<int>{1, 1, 1};
    QTest::newRow("middle first note") << QStringList{middle, "", ""} << QList<int>{2, 1};
}

// Each band has a growing note at 10 mm and "Конец <name>" at 94 mm, below it. Growth of the note
// must push "Конец" down.
void TestReportEngine::growingBandsPaginate() {
    QFETCH(QStringList, notes);
    QFETCH(QList<int>, bandsPerPage);
    Report r;
    QVERIFY2(
        r.loadFromData(masterTemplate(100, 0,
                                      QStringLiteral("<text x=\"0\" y=\"10\" w=\"30\" h=\"5\" grow=\"1\">"
                                                     "[frxDBDataset1.\"note\"]</text>"
                                                     "<text x=\"0\" y=\"94\" w=\"60\" h=\"5\">Конец "
                                                     "[frxDBDataset1.\"fio\"]</text>")),
                       QStringLiteral("paginate.fr3")),
        qPrintable(r.errorText()));
    const QStringList names{QStringLiteral("ПЕРВЫЙ"), QStringLiteral("ВТОРОЙ"), QStringLiteral("ТРЕТИЙ")};
    auto rows = std::make_shared<TableDataSource>(QStringList{"fio", "kopl", "note"});
    for (int i = 0; i < 3; ++i)
        rows->appendRow({names[i], 1.0, notes[i]});
    r.setDataSource(QStringLiteral("frxDBDataset1"), rows);
    const QString pdf = m_dir.filePath(QStringLiteral("paginate.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
    QCOMPARE(pdftools::pageCount(pdf), int(bandsPerPage.size()));
    int row = 0;
    for (int page = 1; page <= bandsPerPage.size(); ++page) {
        QVector<pdftools::Word> words = pdftools::words(pdf, page);
        QCOMPARE(pdftools::text(pdf, page).count(QStringLiteral("Конец ")), bandsPerPage[page - 1]);
        // The lowest bottom of any "слово" on this page, taken over all the bands the page holds.
        double lastNote = 0;
        for (const pdftools::Word& w : words)
            if (w.text == QStringLiteral("слово"))
                lastNote = std::max(lastNote, w.boxMm.bottom());
        for (int i = 0; i < bandsPerPage[page - 1]; ++i, ++row) {
            // Finds "Конец" followed directly by this row's name among the page's words.
            const auto end =
                std::adjacent_find(words.begin(), words.end(), [&](const auto& a, const auto& b) {
                    return a.text == QStringLiteral("Конец") && b.text == names[row];
                });
            QVERIFY2(end != words.end(), qPrintable(names[row]));
            // Pushed below its band's note, and above the footer (10 mm at the bottom margin of 10 mm).
            QVERIFY2(end->boxMm.bottom() <= 277, qPrintable(QString::number(end->boxMm.bottom())));
            if (!notes[row].isEmpty())
                QVERIFY(end->boxMm.top() >= lastNote);
        }
    }
    QCOMPARE(row, 3);
}

// The test class is declared in this .cpp, so its moc output is included here for Q_OBJECT to
// link.
QTEST_MAIN(TestReportEngine)
#include "test_report_engine.moc"
