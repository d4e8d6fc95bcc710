// Spreadsheet files from a small table: XLSX cell types, values and formats read back; CSV bytes.
#include "platform/spreadsheet/sheet_writer.h"
#include "tests/platform/spreadsheet/xlsx_contents.h"
#include "tests/support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>
#include <sys/stat.h>

using spreadsheet::Cell;
// Lets Cell travel through QTest data columns, as csvField_data and QFETCH(Cell, cell) in csvField
// need.
Q_DECLARE_METATYPE(spreadsheet::Cell)

namespace {

// A sheet held in memory.
class TableSheet : public spreadsheet::SheetSource {
public:
    // One title per column; columnCount() is taken from this list alone, so a row shorter or
    // longer than it does not change the width.
    QStringList titles;
    // Rows of body cells, indexed directly by row in cell(), so a row index must stay below
    // rowCount(); a missing column falls back to a default-constructed Cell through
    // QVector::value.
    QVector<QVector<Cell>> rows;
    // Footer cells; left empty, footer() gives a default-constructed Cell for every column, and
    // xlsxWithoutFooterEndsAtTheLastRow shows that then no footer row is written.
    QVector<Cell> footers;

    int columnCount() const override { return int(titles.size()); }
    QString title(int column) const override { return titles[column]; }
    int rowCount() const override { return int(rows.size()); }
    Cell cell(int row, int column) const override { return rows[row].value(column); }
    Cell footer(int column) const override { return footers.value(column); }
    // Stops before row `stopAt` (never when -1), as a cancelled export does.
    int stopAt = -1;
    // Counts calls to stopped(); mutable because stopped() is const in the SheetSource interface.
    mutable int asked = 0;
    // With stopAt = 1 the first call sees asked 0 and answers false, the second sees 1 and answers
    // true; with -1 the first test fails and asked is never incremented.
    bool stopped() const override { return stopAt >= 0 && asked++ >= stopAt; }
};

// Two subscribers and a footer: every kind of cell, and the values a spreadsheet cannot hold as
// numbers or dates.
TableSheet register2() {
    // Rows 2 and 3 of the workbook hold the two subscribers, row 1 the titles and row 4 the
    // footer.
    TableSheet t;
    t.titles = {QStringLiteral("ФИО"), QStringLiteral("Счёт"), QStringLiteral("Долг"), QStringLiteral("Дата"),
                QStringLiteral("Откл.")};
    // The name holds a separator and quotes, so the CSV writer must quote it and double the inner
    // quotes.
    t.rows << QVector<Cell>{Cell::text(QStringLiteral("ИВАНОВ И.И.; кв. \"5\"")), Cell::integer(1001),
                            Cell::money(1234.56), Cell::date(QDate(2026, 3, 5)), Cell::boolean(true)};
    // A blank name, a sixteen-digit integer, a negative amount under one and a date before 1900:
    // the values expected as text or formatted numbers below.
    t.rows << QVector<Cell>{Cell::blank(), Cell::integer(1234567890123456LL), Cell::money(-0.5),
                            Cell::date(QDate(1850, 1, 1)), Cell::boolean(false)};
    // The footer leaves the last two columns blank, which the CSV shows as two trailing
    // separators.
    t.footers = {Cell::text(QStringLiteral("Итого")), Cell::integer(2), Cell::money(1234.06), Cell::blank(),
                 Cell::blank()};
    return t;
}

// Days counted from 30 December 1899, the spreadsheet date origin; for example 31 December 1899
// gives "1".
QString excelSerial(const QDate& d) {
    return QString::number(QDate(1899, 12, 30).daysTo(d));
}

} // namespace

class TestSheetWriter : public QObject {
    Q_OBJECT
private slots:
    // Sets the C library locale for the whole process, so any number printing that depends on it
    // would show a decimal comma in the XLSX checks below.
    void initTestCase() {
        // The workstation runs in a Russian locale, whose decimal comma must not reach the workbook.
        std::setlocale(LC_ALL, "ru_RU.UTF-8");
    }

    void xlsxKeepsTypesValuesAndFormats() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("долги.xlsx"));
        QString error;
        // The error text is printed when writing fails, so a failure says why.
        QVERIFY2(spreadsheet::writeXlsx(register2(), path, &error), qPrintable(error));
        // No temporary file with a ".part" suffix is left beside the finished workbook.
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
        // readXlsx gives a hash keyed by cell reference such as "A1"; an empty error means the
        // workbook parsed.
        const QHash<QString, XlsxCell> cells = readXlsx(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Titles: text, bold.
        QCOMPARE(cells[QStringLiteral("A1")].value, QStringLiteral("ФИО"));
        QVERIFY(cells[QStringLiteral("A1")].bold);
        QCOMPARE(cells[QStringLiteral("E1")].value, QStringLiteral("Откл."));

        struct Expected {
            const char* ref;
            QString type, value, format;
        };
        // An empty string stands for the absent type attribute of numeric cells, compared against
        // XlsxCell::type.
        const QString number; // numbers carry no type attribute
        // Each row names the cell, its XML type, its stored value and its number format; an empty
        // format means none is applied.
        const Expected expected[] = {
            {"A2", QStringLiteral("inlineStr"), QStringLiteral("ИВАНОВ И.И.; кв. \"5\""), QString()},
            {"B2", number, QStringLiteral("1001"), QString()},
            {"C2", number, QStringLiteral("1234.56"), QStringLiteral("0.00")},
            {"D2", number, excelSerial(QDate(2026, 3, 5)), QStringLiteral("dd.mm.yyyy")},
            {"E2", QStringLiteral("b"), QStringLiteral("1"), QString()},
            // Sixteen digits would be rounded by a spreadsheet, a date before 1900 has no serial.
            {"B3", QStringLiteral("inlineStr"), QStringLiteral("1234567890123456"), QString()},
            {"C3", number, QStringLiteral("-0.5"), QStringLiteral("0.00")},
            {"D3", QStringLiteral("inlineStr"), QStringLiteral("01.01.1850"), QString()},
            {"E3", QStringLiteral("b"), QStringLiteral("0"), QString()},
            {"A4", QStringLiteral("inlineStr"), QStringLiteral("Итого"), QString()},
            {"B4", number, QStringLiteral("2"), QString()},
            {"C4", number, QStringLiteral("1234.06"), QStringLiteral("0.00")},
        };
        // Checks contains() first, because operator[] on a const QHash would give an empty
        // XlsxCell and hide a missing cell.
        for (const Expected& e : expected) {
            const QString ref = QString::fromLatin1(e.ref);
            QVERIFY2(cells.contains(ref), e.ref);
            QCOMPARE(cells[ref].type, e.type);
            QCOMPARE(cells[ref].value, e.value);
            QCOMPARE(cells[ref].format, e.format);
        }
        // Row 3's name is Cell::blank(), so the cell must be absent rather than an empty string.
        QVERIFY(!cells.contains(QStringLiteral("A3"))); // a blank cell is not written
        QVERIFY(cells[QStringLiteral("C4")].bold);
        QVERIFY(!cells[QStringLiteral("C2")].bold);
        // Nothing after the footer row: the sheet ends at row 4.
        QVERIFY(!cells.contains(QStringLiteral("A5")));
    }

    void xlsxWithoutFooterEndsAtTheLastRow() {
        // Same two subscribers, no footer, so the last written row is 3.
        TableSheet t = register2();
        t.footers.clear();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xlsx"));
        QString error;
        QVERIFY(spreadsheet::writeXlsx(t, path, &error));
        const QHash<QString, XlsxCell> cells = readXlsx(path, &error);
        QVERIFY(cells.contains(QStringLiteral("B3")));
        QVERIFY(!cells.contains(QStringLiteral("A4")) && !cells.contains(QStringLiteral("B4")));
    }

    void failureIsReportedAndLeavesNoFile() {
        QTemporaryDir dir;
        // The folder "нет" is not created, so the writer cannot open the file and must not create
        // the folder either.
        const QString path = dir.filePath(QStringLiteral("нет/a.xlsx"));
        QString error;
        QVERIFY(!spreadsheet::writeXlsx(register2(), path, &error));
        QVERIFY(error.startsWith(QStringLiteral("Не удалось записать файл ")));
        // Neither the target nor its ".part" file may exist after the failure.
        QVERIFY(!QFile::exists(path) && !QFile::exists(path + QStringLiteral(".part")));
        error.clear();
        // The CSV writer reports the same message prefix for the same cause.
        QVERIFY(!spreadsheet::writeCsv(register2(), dir.filePath(QStringLiteral("нет/a.csv")),
                                       QLocale(QLocale::Russian), &error));
        QVERIFY(error.startsWith(QStringLiteral("Не удалось записать файл ")));
    }

    // A writing stopped half way (the export's "Отмена") writes nothing: an earlier file keeps its
    // bytes, and nothing is left beside it.
    void stoppedWritingLeavesTheEarlierFile_data() {
        // Runs the stop check once for each format.
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << QStringLiteral("долги.xlsx");
        QTest::newRow("csv") << QStringLiteral("долги.csv");
    }
    void stoppedWritingLeavesTheEarlierFile() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The earlier file holds the seven bytes "earlier" that must survive.
        const QString path = dir.filePath(name);
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        TableSheet sheet = register2();
        // Stops on the second stopped() check, after the writer has started.
        sheet.stopAt = 1;
        QString error;
        // formatOfFile is dereferenced directly because both names end in a known suffix.
        QVERIFY(!spreadsheet::writeSheet(sheet, path, *spreadsheet::formatOfFile(path), &error));
        // A stop is told with kStoppedText, not with a write-failure message.
        QCOMPARE(error, spreadsheet::kStoppedText);
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("earlier"));
        // Only the earlier file is in the folder: no temporary file is left.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // Not stopped, the same sheet is written.
        sheet.stopAt = -1;
        QVERIFY2(spreadsheet::writeSheet(sheet, path, *spreadsheet::formatOfFile(path), &error),
                 qPrintable(error));
        // Larger than the seven bytes of "earlier", so the earlier content was replaced.
        QVERIFY(QFileInfo(path).size() > 7);
    }

    // What cannot hold the file, or must not be replaced by it: refused, the earlier file (or the
    // device) left as it was, nothing left beside it.
    void refusedTargets_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("target"); // a device, DIR (a folder), LINK (to /dev/full), MISSING, FULL
        // Every target is tried with both formats, giving twelve rows.
        for (const char* suffix : {".xlsx", ".csv"})
            for (const char* target : {"/dev/null", "/dev/full", "DIR", "LINK", "MISSING", "FULL"})
                QTest::addRow("%s to %s", suffix, target) << suffix << target;
    }
    void refusedTargets() {
        QFETCH(QString, suffix);
        QFETCH(QString, target);
        QTemporaryDir dir;
        // FullDisk is a test helper; mount() gives an empty string on success, otherwise the
        // reason used to skip the FULL row.
        testsupport::FullDisk disk;
        // folder is where leftovers are looked for; for the device and other targets it stays the
        // temporary directory.
        QString folder = dir.path(), out = target;
        if (target == QLatin1String("DIR")) {
            out = dir.filePath(QStringLiteral("folder") + suffix);
            QVERIFY(QDir().mkdir(out));
        } else if (target == QLatin1String("LINK")) {
            out = dir.filePath(QStringLiteral("device") + suffix);
            // A symbolic link to a character device must not be replaced by a regular file.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), out));
        } else if (target == QLatin1String("MISSING")) {
            out = dir.filePath(QStringLiteral("нет/a") + suffix);
        } else if (target == QLatin1String("FULL")) {
            folder = dir.filePath(QStringLiteral("disk"));
            QVERIFY(QDir().mkdir(folder));
            const QString why = disk.mount(folder);
            if (!why.isEmpty())
                QSKIP(qPrintable(why));
            out = folder + QStringLiteral("/a") + suffix;
            QFile earlier(out);
            // The earlier file is written before the disk is filled, so it already holds its seven
            // bytes.
            QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
            earlier.close();
            QVERIFY(disk.fill(QStringLiteral("filler")));
        }
        // System entries are listed too, so a leftover link, device or temporary file would change
        // the listing.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        QString error;
        // writeXlsx and writeCsv are called directly, not through writeSheet, so each writer is
        // checked for its own refusals.
        const bool written = suffix == QLatin1String(".xlsx")
                                 ? spreadsheet::writeXlsx(register2(), out, &error)
                                 : spreadsheet::writeCsv(register2(), out, QLocale(QLocale::Russian), &error);
        QVERIFY(!written);
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось записать файл ")), qPrintable(error));
        // The folder listing must be exactly as before: nothing added, nothing removed.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
        struct stat st {};
        // A device target, or the link to one, must still be a character device afterwards, not a
        // regular file put in its place.
        if (target.startsWith(QLatin1String("/dev/")) || target == QLatin1String("LINK")) {
            QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
            QVERIFY(S_ISCHR(st.st_mode));
        }
        // On the full disk the earlier file keeps its bytes although the write failed.
        if (target == QLatin1String("FULL")) {
            QFile earlier(out);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        }
    }

    // Registers of people: written for the owner alone, whatever the umask.
    void filesArePrivate_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xlsx") << ".xlsx";
        QTest::newRow("csv") << ".csv";
    }
    void filesArePrivate() {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("a") + suffix);
        // umask(0) removes the process mask, so the mode checked below comes from the writer
        // alone; the old mask is put back before any assertion can return early.
        const mode_t mask = ::umask(0);
        const bool written = spreadsheet::writeSheet(register2(), out, *spreadsheet::formatOfFile(out));
        ::umask(mask);
        QVERIFY(written);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
        // 07777 keeps the permission and special bits and drops the file-type bits; only owner
        // read and write may remain.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }

    void csvField_data() {
        QTest::addColumn<Cell>("cell");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QByteArray>("field");
        // The Russian locale gives the decimal comma; QLocale::c() gives the point.
        const QLocale ru(QLocale::Russian, QLocale::Russia);
        const QLocale c = QLocale::c();
        QTest::newRow("money, decimal comma, no grouping")
            << Cell::money(1234567.5) << ru << QByteArray("1234567,50");
        QTest::newRow("money, decimal point") << Cell::money(1234.5) << c << QByteArray("1234.50");
        // -0.004 rounds to zero and is written without a minus sign.
        QTest::newRow("money under half a kopeck") << Cell::money(-0.004) << ru << QByteArray("0,00");
        QTest::newRow("negative money") << Cell::money(-12.3) << ru << QByteArray("-12,30");
        // The integer is written whole, not in exponent form.
        QTest::newRow("long integer stays whole")
            << Cell::integer(1234567890123456LL) << ru << QByteArray("1234567890123456");
        QTest::newRow("date, short format")
            << Cell::date(QDate(2026, 3, 5)) << ru << QByteArray("05.03.2026");
        QTest::newRow("boolean") << Cell::boolean(true) << ru << QByteArray("1");
        QTest::newRow("blank") << Cell::blank() << ru << QByteArray("");
        QTest::newRow("plain text") << Cell::text(QStringLiteral("ЛЕНИНА")) << ru
                                    << QStringLiteral("ЛЕНИНА").toUtf8();
        QTest::newRow("separator quoted")
            << Cell::text(QStringLiteral("а;б")) << ru << QStringLiteral("\"а;б\"").toUtf8();
        QTest::newRow("quotes doubled") << Cell::text(QStringLiteral("ООО \"Ромашка\"")) << ru
                                        << QStringLiteral("\"ООО \"\"Ромашка\"\"\"").toUtf8();
        QTest::newRow("line break quoted")
            << Cell::text(QStringLiteral("дом\nкв")) << ru << QStringLiteral("\"дом\nкв\"").toUtf8();
        // Texts a spreadsheet would run as formulas are kept text by an apostrophe.
        QTest::newRow("formula") << Cell::text(QStringLiteral("=1+1")) << ru << QByteArray("'=1+1");
        QTest::newRow("plus") << Cell::text(QStringLiteral("+7 999")) << ru << QByteArray("'+7 999");
        QTest::newRow("minus") << Cell::text(QStringLiteral("-5")) << ru << QByteArray("'-5");
        QTest::newRow("at") << Cell::text(QStringLiteral("@SUM(A1)")) << ru << QByteArray("'@SUM(A1)");
        QTest::newRow("tab") << Cell::text(QStringLiteral("\t=1")) << ru << QByteArray("'\t=1");
        // Quoting happens after the apostrophe is added, so the apostrophe sits inside the quotes
        // and the inner quotes are doubled.
        QTest::newRow("formula with a separator: apostrophe inside the quotes")
            << Cell::text(QStringLiteral("=HYPERLINK(\"http://x\";\"a\")")) << ru
            << QByteArray("\"'=HYPERLINK(\"\"http://x\"\";\"\"a\"\")\"");
        // A lone dash starts no formula and is written unchanged.
        QTest::newRow("a dash alone (no block) is no formula")
            << Cell::text(QStringLiteral("-")) << ru << QByteArray("-");
        QTest::newRow("a sign inside is no formula")
            << Cell::text(QStringLiteral("А=Б")) << ru << QStringLiteral("А=Б").toUtf8();
        // Only text cells are guarded: a negative money value keeps its leading minus.
        QTest::newRow("a negative amount stays a number") << Cell::money(-5) << ru << QByteArray("-5,00");
    }

    void csvField() {
        QFETCH(Cell, cell);
        QFETCH(QLocale, locale);
        QFETCH(QByteArray, field);
        // Two columns, so the tested field is followed by ";end" and an empty field still shows as
        // nothing before the separator.
        TableSheet t;
        t.titles = {QStringLiteral("x"), QStringLiteral("y")};
        t.rows << QVector<Cell>{cell, Cell::text(QStringLiteral("end"))};
        // Expected bytes: the UTF-8 BOM, the titles joined by ';', CRLF, then the one row.
        QCOMPARE(spreadsheet::csvBytes(t, locale), QByteArray("\xEF\xBB\xBFx;y\r\n") + field + ";end\r\n");
    }

    // What a spreadsheet makes of the file: LibreOffice reads it (running formulas, as it does by
    // default) and writes it back; every text comes back as the text, none as a result.
    void csvFormulasOpenAsTextInASpreadsheet() {
        // An empty result means soffice is not on PATH, and the test is skipped.
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice Calc is missing (package libreoffice-calc-nogui)");
        QTemporaryDir dir;
        TableSheet t;
        t.titles = {QStringLiteral("ФИО"), QStringLiteral("Телефон")};
        t.rows << QVector<Cell>{Cell::text(QStringLiteral("=1+1")), Cell::text(QStringLiteral("+7"))};
        t.rows << QVector<Cell>{Cell::text(QStringLiteral("-5")), Cell::text(QStringLiteral("@SUM(1;2)"))};
        t.rows << QVector<Cell>{Cell::text(QStringLiteral("=HYPERLINK(\"http://example.org\";\"ИВАНОВ\")")),
                                Cell::text(QStringLiteral("ПЕТРОВ"))};
        const QString csv = dir.filePath(QStringLiteral("list.csv"));
        QVERIFY(spreadsheet::writeCsv(t, csv, QLocale(QLocale::Russian, QLocale::Russia)));
        QProcess office;
        office.setProcessChannelMode(QProcess::MergedChannels);
        // The profile directory under the temporary folder keeps this headless run apart from any
        // user profile; the same filter string is given for reading and for conversion.
        office.start(
            soffice,
            {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
             QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("--infilter=Text - txt - csv (StarCalc):59,34,76,1"),
             QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false,false,false"),
             QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")), csv});
        // Waits up to three minutes (180000 ms) for the conversion to finish.
        QVERIFY(office.waitForFinished(180000));
        QFile back(dir.filePath(QStringLiteral("out/list.csv")));
        // If no converted file appeared, the merged output of soffice is shown.
        QVERIFY2(back.open(QIODevice::ReadOnly), office.readAll().constData());
        // Lines are split on CRLF or LF, and empty lines are dropped.
        const QStringList read = QString::fromUtf8(back.readAll())
                                     .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        // Each guarded text comes back with its apostrophe, as text; none is replaced by a
        // computed result.
        QCOMPARE(read,
                 (QStringList{
                     QStringLiteral("ФИО;Телефон"), QStringLiteral("'=1+1;'+7"),
                     QStringLiteral("'-5;\"'@SUM(1;2)\""),
                     QStringLiteral("\"'=HYPERLINK(\"\"http://example.org\"\";\"\"ИВАНОВ\"\")\";ПЕТРОВ")}));
    }

    void csvFileHasBomTitlesRowsAndFooter() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("долги.csv"));
        QString error;
        QVERIFY2(spreadsheet::writeCsv(register2(), path, QLocale(QLocale::Russian, QLocale::Russia), &error),
                 qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The blank name in row 3 leaves the line starting with ';', and the footer's two blank
        // cells end it with ";;".
        const QByteArray expected =
            QByteArray("\xEF\xBB\xBF") +
            QStringLiteral("ФИО;Счёт;Долг;Дата;Откл.\r\n"
                           "\"ИВАНОВ И.И.; кв. \"\"5\"\"\";1001;1234,56;05.03.2026;1\r\n"
                           ";1234567890123456;-0,50;01.01.1850;0\r\n"
                           "Итого;2;1234,06;;\r\n")
                .toUtf8();
        QCOMPARE(f.readAll(), expected);
    }

    void formatOfFile_data() {
        QTest::addColumn<QString>("path");
        // -1 marks a path for which formatOfFile gives no format.
        QTest::addColumn<int>("format"); // -1: none
        QTest::newRow("xlsx") << QStringLiteral("/tmp/долги.xlsx") << int(spreadsheet::SheetFormat::Xlsx);
        // The suffix is matched regardless of case.
        QTest::newRow("upper case csv") << QStringLiteral("/tmp/a.CSV") << int(spreadsheet::SheetFormat::Csv);
        QTest::newRow("no suffix") << QStringLiteral("/tmp/a") << -1;
        // ".xls" is not one of the formats written, so no format is given.
        QTest::newRow("other suffix") << QStringLiteral("/tmp/a.xls") << -1;
    }

    void formatOfFile() {
        QFETCH(QString, path);
        QFETCH(int, format);
        const auto f = spreadsheet::formatOfFile(path);
        // An empty result is mapped to -1 so it can be compared with the data column.
        QCOMPARE(f ? int(*f) : -1, format);
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestSheetWriter)
#include "test_sheet_writer.moc"
