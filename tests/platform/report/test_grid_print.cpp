// Grid printing: visible columns only, in order, footers, orientation and page breaks.
#include "platform/report/grid_print_layout.h"
#include "platform/report/page_painter.h"
#include "tests/platform/report/pdf_tools.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace report;

class TestGridPrint : public QObject {
    Q_OBJECT
private slots:
    void hiddenColumnsAreNotPrinted();
    void manyRowsBreakIntoPages();
    void optimalWidthsFollowTheText();
    void shrinkToFitPrintsCellsWhole_data();
    void shrinkToFitPrintsCellsWhole();
    void titlesStayInTheirBand_data();
    void titlesStayInTheirBand();
    void moneyAndNamesPrintedWhole_data();
    void moneyAndNamesPrintedWhole();

private:
    QTemporaryDir m_dir;
};

void TestGridPrint::hiddenColumnsAreNotPrinted() {
    // The grid shows "Долг" before "ФИО" and hides "Пароль": the description it hands over (see
    // DbGrid::printDescription) has the shown columns only, in their order.
    GridPrintDescription d;
    d.columns = {{QStringLiteral("Лицевой счет"), 80, Qt::AlignLeft},
                 {QStringLiteral("Долг"), 60, Qt::AlignRight},
                 {QStringLiteral("ФИО"), 150, Qt::AlignLeft}};
    d.rowCount = 3;
    d.cellText = [](int row, int column) {
        const QStringList fio{"ИВАНОВ", "ПЕТРОВ", "СИДОРОВ"};
        return column == 0   ? QString::number(100245 + row)
               : column == 1 ? QStringLiteral("%1,00").arg(100 * (row + 1))
                             : fio.value(row);
    };
    d.heading = QStringLiteral("Список должников");
    d.footerRows = {{QStringLiteral("Итого: 3"), QStringLiteral("600,00"), QString()}};
    d.landscape = true;
    GridPrintLayout layout(d);
    QCOMPARE(layout.pageCount(), 1);
    QVERIFY(layout.pageLayout().fullRect(QPageLayout::Millimeter).width() > 290);

    const QString pdf = m_dir.filePath(QStringLiteral("grid.pdf"));
    QString error;
    QVERIFY2(PagePainter::writePdf(layout, pdf, &error), qPrintable(error));
    const QString text = pdftools::text(pdf);
    QVERIFY(!text.contains(QStringLiteral("Пароль")));
    QVERIFY(!text.contains(QStringLiteral("секрет")));
    for (const QString& s : {QStringLiteral("Список должников"), QStringLiteral("Итого: 3"),
                             QStringLiteral("600,00"), QStringLiteral("СИДОРОВ"), QStringLiteral("300,00")})
        QVERIFY2(text.contains(s), qPrintable(s));
    // Columns in the grid's order: the debt stands left of the name on every line.
    const QString titleLine = text.split(QLatin1Char('\n')).filter(QStringLiteral("ФИО")).value(0);
    QVERIFY2(titleLine.indexOf(QStringLiteral("Долг")) < titleLine.indexOf(QStringLiteral("ФИО")),
             qPrintable(titleLine));
    const QString rowLine = text.split(QLatin1Char('\n')).filter(QStringLiteral("100245")).value(0);
    QVERIFY2(rowLine.indexOf(QStringLiteral("100,00")) < rowLine.indexOf(QStringLiteral("ИВАНОВ")),
             qPrintable(rowLine));
}

void TestGridPrint::manyRowsBreakIntoPages() {
    GridPrintDescription d;
    d.columns = {{QStringLiteral("№"), 50, Qt::AlignRight}, {QStringLiteral("Строка"), 200, Qt::AlignLeft}};
    d.rowCount = 500;
    d.cellText = [](int row, int column) {
        return column == 0 ? QString::number(row + 1) : QStringLiteral("строка-%1").arg(row + 1);
    };
    d.footerRows = {{QStringLiteral("Всего"), QStringLiteral("500")}};
    GridPrintLayout layout(d);
    QVERIFY(layout.pageCount() > 1);
    const QString pdf = m_dir.filePath(QStringLiteral("rows.pdf"));
    QString error;
    QVERIFY2(PagePainter::writePdf(layout, pdf, &error), qPrintable(error));
    QCOMPARE(pdftools::pageCount(pdf), layout.pageCount());
    // Every row is printed once, the titles on every page, the footer on the last page only.
    const QString text = pdftools::text(pdf);
    for (int row : {1, 2, 137, 499, 500})
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("строка-%1\\b").arg(row))), 1);
    QCOMPARE(text.count(QStringLiteral("Строка")), layout.pageCount());
    QVERIFY(pdftools::text(pdf, layout.pageCount()).contains(QStringLiteral("Всего")));
    QVERIFY(!pdftools::text(pdf, 1).contains(QStringLiteral("Всего")));
}

void TestGridPrint::optimalWidthsFollowTheText() {
    GridPrintDescription d;
    d.columns = {{QStringLiteral("A"), 300, Qt::AlignLeft}, {QStringLiteral("B"), 300, Qt::AlignLeft}};
    d.rowCount = 2;
    d.cellText = [](int row, int column) {
        return column == 0 ? QStringLiteral("x") : QStringLiteral("длинный текст ячейки номер %1").arg(row);
    };
    d.optimalWidths = true;
    GridPrintLayout layout(d);
    QVERIFY(layout.columnWidths()[1] > 2 * layout.columnWidths()[0]);
    // Narrowed to the page when the text is wider than the paper.
    d.cellText = [](int, int) { return QString(400, QLatin1Char('W')); };
    GridPrintLayout wide(d);
    const double paper = 210 - 40;
    QVERIFY(std::abs(wide.columnWidths()[0] + wide.columnWidths()[1] - paper) < 0.01);
}

// Asked to shrink or not, nothing is cut: words that cannot be broken make the font smaller,
// but never below 7 points; a table still too wide for an upright page is printed on a turned one.
void TestGridPrint::shrinkToFitPrintsCellsWhole_data() {
    QTest::addColumn<bool>("shrink");
    QTest::newRow("not asked to shrink") << false;
    QTest::newRow("shrunk: cells whole") << true;
}

// Ten columns of account numbers and names are much wider than a portrait page at 9 points.
void TestGridPrint::shrinkToFitPrintsCellsWhole() {
    QFETCH(bool, shrink);
    GridPrintDescription d;
    for (int c = 0; c < 10; ++c)
        d.columns << GridPrintColumn{QStringLiteral("Колонка %1").arg(c), 100, Qt::AlignLeft};
    d.rowCount = 3;
    d.cellText = [](int row, int column) {
        return QStringLiteral("%1ГРИГОРЬЕВ%2").arg(300000 + row).arg(column);
    };
    d.optimalWidths = true;
    d.shrinkToFit = shrink;
    GridPrintLayout layout(d);
    const QString pdf = m_dir.filePath(QStringLiteral("wide%1.pdf").arg(shrink));
    QString error;
    QVERIFY2(PagePainter::writePdf(layout, pdf, &error), qPrintable(error));
    const QString text = pdftools::text(pdf);
    int whole = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 10; ++c)
            whole += text.contains(QStringLiteral("%1ГРИГОРЬЕВ%2").arg(300000 + r).arg(c)) ? 1 : 0;
    QVERIFY2(whole == 30, qPrintable(text));
    QVERIFY2(layout.bodyFont().pointSizeF() >= 7,
             qPrintable(QString::number(layout.bodyFont().pointSizeF())));
    QCOMPARE(layout.pageLayout().orientation(), QPageLayout::Landscape);
    double total = 0;
    for (const double w : layout.columnWidths())
        total += w;
    QVERIFY(total <= layout.pageLayout().paintRect(QPageLayout::Millimeter).width() + 0.01);
}

void TestGridPrint::titlesStayInTheirBand_data() {
    QTest::addColumn<double>("dpi");
    // A landscape page whole in the preview is drawn at about a third of the screen's resolution:
    // glyphs and line spacing round up there, so two lines of text take more of the page.
    QTest::newRow("whole page") << 30.0;
    QTest::newRow("whole page, larger window") << 40.0;
    QTest::newRow("half") << 48.0;
    QTest::newRow("screen") << 96.0;
    QTest::newRow("printer") << 300.0;
}

// Titles that wrap onto two lines stay inside the title band at every scale: the first data row
// (here empty) shows no ink of them, nor does the page above the band.
void TestGridPrint::titlesStayInTheirBand() {
    QFETCH(double, dpi);
    GridPrintDescription d;
    d.columns = {{QStringLiteral("Задолженность на начало"), 70, Qt::AlignRight},
                 {QStringLiteral("Лицевой счет"), 50, Qt::AlignLeft}};
    d.rowCount = 1;
    d.cellText = [](int, int) { return QString(); };
    d.landscape = true;
    const GridPrintLayout layout(d);
    const PageDisplayList page = layout.page(0);
    QVERIFY(page.items.size() >= 4);
    const DisplayItem title = page.items[0], cell = page.items[2];
    QCOMPARE(title.text, d.columns[0].title);
    QVERIFY(cell.text.isEmpty() && cell.rect.top() >= title.rect.bottom() - 1e-6);

    const QImage image = PagePainter::renderImage(layout, 0, dpi).convertToFormat(QImage::Format_RGB32);
    const double s = dpi / 25.4;
    // Dark pixels inside a rectangle (mm), its frame lines left out.
    const auto ink = [&](const QRectF& mm) {
        const QRect px =
            QRectF(mm.topLeft() * s, mm.bottomRight() * s).toAlignedRect().adjusted(2, 2, -2, -2);
        int dark = 0;
        for (int y = std::max(0, px.top()); y <= std::min(image.height() - 1, px.bottom()); ++y)
            for (int x = std::max(0, px.left()); x <= std::min(image.width() - 1, px.right()); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++dark;
        return dark;
    };
    for (int c = 0; c < 2; ++c) {
        const QRectF band = page.items[c].rect;
        const QRectF row = page.items[2 + c].rect;
        QVERIFY2(ink(band) > 0, "the title is drawn");
        QCOMPARE(ink(row), 0);
        QCOMPARE(ink(QRectF(band.left(), 0, band.width(), band.top())), 0);
    }
}

void TestGridPrint::moneyAndNamesPrintedWhole_data() {
    QTest::addColumn<bool>("optimal");
    QTest::addColumn<bool>("shrink");
    QTest::newRow("widths as on screen (subscriber list)") << false << false;
    QTest::newRow("optimal widths (journal)") << true << false;
    QTest::newRow("optimal widths, shrink to fit (debtors)") << true << true;
}

// A register's list: narrow money columns on screen, the widest debt, a long name and address,
// notes with line breaks. Every amount is printed whole, every word of the names and notes is
// there, nothing printed overlaps, and the font stays readable.
void TestGridPrint::moneyAndNamesPrintedWhole() {
    QFETCH(bool, optimal);
    QFETCH(bool, shrink);
    const QString longName = QStringLiteral("КОНСТАНТИНОПОЛЬСКИЙ-ПЕРЕСВЕТОВ АЛЕКСАНДР ВЛАДИМИРОВИЧ");
    const QString longAddress =
        QStringLiteral("НОВОСИБИРСК, ПРОСПЕКТ КАРЛА МАРКСА, д. 125А корп. СТРОЕНИЕ 4, подъезд 12, кв. 1024");
    GridPrintDescription d;
    d.columns = {{QStringLiteral("Лицевой счет"), 70, Qt::AlignRight},
                 {QStringLiteral("ФИО"), 90, Qt::AlignLeft},
                 {QStringLiteral("Адрес"), 140, Qt::AlignLeft},
                 {QStringLiteral("Долг"), 35, Qt::AlignRight},
                 {QStringLiteral("Оплачено"), 35, Qt::AlignRight},
                 {QStringLiteral("К оплате"), 35, Qt::AlignRight},
                 {QStringLiteral("Примечание"), 60, Qt::AlignLeft}};
    d.rowCount = 298;
    const auto money = [](int row, int column) {
        return row == 137 && column == 3 ? QStringLiteral("6 421 987,55")
                                         : QStringLiteral("%1 %2,%3")
                                               .arg(column * 100 + row % 97 + 1)
                                               .arg(100 + row, 3, 10, QLatin1Char('0'))
                                               .arg(column * 10 + 5);
    };
    d.cellText = [=](int row, int column) {
        switch (column) {
        case 0:
            return QString::number(100000 + row);
        case 1:
            return row % 50 == 7 ? longName : QStringLiteral("ИВАНОВ%1 И.И.").arg(row);
        case 2:
            return row % 40 == 3 ? longAddress : QStringLiteral("ТВЕРЬ, ул. МИРА, д. %1").arg(row % 60);
        case 6:
            return row % 9 == 0 ? QStringLiteral("звонить\nпосле 18:00\nдомофон %1").arg(row) : QString();
        default:
            return money(row, column);
        }
    };
    d.footerRows = {{QStringLiteral("Всего: 298"), QString(), QString(), QStringLiteral("7 121 004,12")}};
    d.heading = QStringLiteral("Список абонентов");
    d.landscape = true;
    d.optimalWidths = optimal;
    d.shrinkToFit = shrink;
    const GridPrintLayout layout(d);
    QVERIFY2(layout.bodyFont().pointSizeF() >= 7,
             qPrintable(QString::number(layout.bodyFont().pointSizeF())));

    const QString pdf = m_dir.filePath(QStringLiteral("register%1%2.pdf").arg(optimal).arg(shrink));
    QString error;
    QVERIFY2(PagePainter::writePdf(layout, pdf, &error), qPrintable(error));
    const QString text = pdftools::text(pdf);
    QVERIFY(!text.contains(QChar(0x2026)));
    for (int r = 0; r < d.rowCount; ++r)
        for (int c : {3, 4, 5})
            QVERIFY2(text.contains(money(r, c)), qPrintable(money(r, c)));
    QVERIFY(text.contains(QStringLiteral("7 121 004,12")));
    // A word longer than its column is broken where it has a hyphen.
    for (const QString& word :
         (longName + u' ' + longAddress).split(QRegularExpression(QStringLiteral("[ -]"))))
        QVERIFY2(text.contains(word), qPrintable(word));
    QCOMPARE(text.count(QStringLiteral("после 18:00")), 34);

    // No word is drawn over another (a value with line breaks stays inside its own row).
    for (int page = 1; page <= layout.pageCount(); ++page) {
        const QVector<pdftools::Word> words = pdftools::words(pdf, page);
        int overlapping = 0;
        for (int i = 0; i < words.size(); ++i)
            for (int j = i + 1; j < words.size(); ++j)
                if (words[i].boxMm.adjusted(0.1, 0.1, -0.1, -0.1).intersects(words[j].boxMm))
                    ++overlapping;
        QVERIFY2(overlapping == 0, qPrintable(QStringLiteral("page %1: %2").arg(page).arg(overlapping)));
    }
}

QTEST_MAIN(TestGridPrint)
#include "test_grid_print.moc"
