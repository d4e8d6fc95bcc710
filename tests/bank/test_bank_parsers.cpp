// Payment file parsers: every layout's sample file, malformed lines, encodings, the choice of layout
// and the operator's own layout.
#include "bank/parsers/custom_layout.h"
#include "bank/parsers/layouts.h"
#include "bank/parsers/parsers.h"
#include "dbf_builder.h"

#include <QFile>
#include <QStringEncoder>
#include <QtTest>

using namespace bank;
using banktest::dbfTable;
using banktest::sberbankFields;

// QTest::addColumn needs the column type known to the meta-type system; this lets malformed_data
// carry the expected error kind.
Q_DECLARE_METATYPE(bank::ParseError::Kind)

namespace {

// -1 in a test table: the layouts the file meets by its extension.
constexpr int kByExtension = -1;

// Every hand-written test text passes through this, so the parsers get single-byte Windows-1251
// bytes rather than the UTF-8 of the source literals.
QByteArray cp1251(const QString& text) {
    QStringEncoder encode("windows-1251");
    return encode(text);
}

// Reads a sample from the directory the build names in KORVEL_BANK_DATA, and qFatal ends the whole
// run at once if it is absent. The Bashkortostan sample's rows take their date from the fixed file
// time of 2016-03-14 10:30.
PaymentFile dataFile(const QString& name) {
    QFile f(QStringLiteral(KORVEL_BANK_DATA "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing sample file %s", qPrintable(name));
    return {f.readAll(), name, QDateTime(QDate(2016, 3, 14), QTime(10, 30))};
}

// kByExtension tries the layouts that layoutsByExtension lists for the name, with the Belarus post
// choice off. Any other value is cast to Layout and forces that one layout.
ParseResult parse(int layout, const PaymentFile& file) {
    return layout == kByExtension ? parseWithLayouts(layoutsByExtension(file.fileName, false), file)
                                  : parseLayout(Layout(layout), file);
}

// "account amount date place" per row, rows joined by " | ".
QString rowsText(const ParseResult& r) {
    // Example: a bank payment to account 103177 of 20.90 on 16 September 2010 gives "103177 20.90
    // 2010-09-16 Банк". toFileString writes two decimals here, so 350 roubles reads "350.00".
    QStringList out;
    for (const PaymentRow& row : r.rows)
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(row.account)
                   .arg(row.amount.toFileString(), row.date.toString(Qt::ISODate), row.place);
    return out.join(QStringLiteral(" | "));
}

// Serves as the failure text of QVERIFY2, so a parse that should have succeeded reports the
// parser's own message.
QString errorText(const ParseResult& r) {
    return r.ok() ? QStringLiteral("(no error)") : r.error->message();
}

} // namespace

// QtTest runs each slot over the table that the slot of the same name ending in _data fills, with
// one call per newRow.
class TestBankParsers : public QObject {
    Q_OBJECT
private slots:
    void sampleFiles_data();
    void sampleFiles();
    void malformed_data();
    void malformed();
    void longLineIsReadWhole();
    void lineEnds_data();
    void lineEnds();
    void controlCharactersAreShown();
    void encodings_data();
    void encodings();
    void tables_data();
    void tables();
    void tableCodePage_data();
    void tableCodePage();
    void choiceOfLayout_data();
    void choiceOfLayout();
    void customPreview_data();
    void customPreview();
    void customRows();
};

void TestBankParsers::sampleFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("rows");
    // byExt rows pick the layout from the extension and the others force one, which is how
    // erip.210 is read once as ERIP with place "Банк" and once as Belarus post with "Почта". The
    // Kaluga date 2015-05-20 comes from the "y20052015" in the name, and the Bashkortostan date
    // from dataFile's file time.
    const int byExt = kByExtension;
    QTest::newRow("Sberbank text with header, kopecks kept")
        << "sberbank_header.txt" << byExt
        << "103177 20.90 2010-09-16 Банк | 100245 350.00 2010-09-16 Банк | 100203 1200.05 2010-09-17 Банк";
    QTest::newRow("Sberbank text without header")
        << "sberbank_plain.txt" << byExt << "103177 20.90 2010-09-16 Банк | 100245 350.00 2010-09-16 Банк";
    QTest::newRow("NCC, after the Sberbank parser passes")
        << "ncc.txt" << byExt << "100203 27.50 2014-12-10 Банк | 100245 1400.00 2014-12-11 Банк";
    QTest::newRow("ERIP, kopecks kept")
        << "erip.210" << byExt << "100203 13000.00 2014-09-15 Банк | 100245 250.45 2014-09-16 Банк";
    QTest::newRow("Belarus post") << "erip.210" << int(Layout::BelarusPost)
                                  << "100203 13000.00 2014-09-15 Почта | 100245 250.45 2014-09-16 Почта";
    QTest::newRow("csv") << "payments.csv" << byExt
                         << "100203 250.50 2014-09-16 Банк | 100245 300.00 2014-09-17 Банк";
    QTest::newRow("erp, the * line dropped")
        << "payments.erp" << byExt << "100203 300.00 2014-09-16 Банк | 100245 45.10 2014-09-17 Банк";
    QTest::newRow("Kaluga, date from the name")
        << "123456789012_40702810000000000001_40_001_y20052015.txt" << int(Layout::Kaluga)
        << "100203 160.00 2015-05-20 Банк | 100245 320.50 2015-05-20 Банк";
    QTest::newRow("Bashkortostan, date of the file")
        << "bashkortostan.txt" << int(Layout::Bashkortostan)
        << "100203 33.00 2016-03-14 Банк | 100245 33.15 2016-03-14 Банк";
    QTest::newRow("Sberbank table, deleted record skipped")
        << "sberbank.dbf" << byExt << "100203 50.00 2014-02-01 банк | 100245 120.35 2014-02-02 банк";
}

void TestBankParsers::sampleFiles() {
    QFETCH(QString, file);
    QFETCH(int, layout);
    QFETCH(QString, rows);
    // The ok() check comes first, so a failing parse prints its message instead of a bare mismatch
    // against empty row text.
    const ParseResult r = parse(layout, dataFile(file));
    QVERIFY2(r.ok(), qPrintable(errorText(r)));
    QCOMPARE(rowsText(r), rows);
}

void TestBankParsers::malformed_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<ParseError::Kind>("kind");
    QTest::addColumn<int>("line");
    // line is the 1-based line the error names, or 0 when the error concerns the whole file or its
    // name. reason is a substring of the error's reason, and an empty one matches any reason
    // because QString::contains is true for an empty string.
    QTest::addColumn<QString>("reason");
    using K = ParseError::Kind;
    const int sber = int(Layout::SberbankText);
    // A valid ten-field line with the account in field 3, the amount in field 4 and the payment
    // date as DD/MM/YYYY in field 10. Put first, it makes the faulty line number 2, so the count
    // is checked past the first line.
    const QString good = QStringLiteral("И;А;103177;20.90;;01/08/2010;31/08/2010;5:;1;16/09/2010\n");
    auto sberLine = [](const QString& account, const QString& amount, const QString& date) {
        return QStringLiteral("И;А;%1;%2;;01/08/2010;31/08/2010;5:;1;%3\n").arg(account, amount, date);
    };
    // The second line stops after six fields.
    QTest::newRow("sber: missing fields") << sber << "r.txt" << good + "И;А;103177;20.90;;01/08/2010\n"
                                          << K::BadLine << 2 << "меньше 10 полей";
    // A letter O replaces a zero, so the value still looks numeric at a glance.
    QTest::newRow("sber: letters in the amount")
        << sber << "r.txt" << good + sberLine("103177", "2O.90", "16/09/2010") << K::BadLine << 2
        << "«2O.90»";
    // This row and the five after it test one rule, the one spelled out in the message
    // choiceOfLayout expects: digits, a point and at most two kopeck digits. A bare integer, a
    // sign, an exponent, a comma or a third decimal each fails, and the raw value is quoted in «».
    QTest::newRow("sber: amount without a point")
        << sber << "r.txt" << sberLine("103177", "20", "16/09/2010") << K::BadLine << 1 << "«20»";
    QTest::newRow("sber: signed amount")
        << sber << "r.txt" << sberLine("103177", "-20.90", "16/09/2010") << K::BadLine << 1 << "«-20.90»";
    QTest::newRow("sber: plus sign") << sber << "r.txt" << sberLine("103177", "+20.90", "16/09/2010")
                                     << K::BadLine << 1 << "«+20.90»";
    QTest::newRow("sber: exponent amount")
        << sber << "r.txt" << sberLine("103177", "2.09e1", "16/09/2010") << K::BadLine << 1 << "«2.09e1»";
    QTest::newRow("sber: amount with a comma")
        << sber << "r.txt" << sberLine("103177", "20,90", "16/09/2010") << K::BadLine << 1 << "«20,90»";
    QTest::newRow("sber: three decimals")
        << sber << "r.txt" << sberLine("103177", "20.905", "16/09/2010") << K::BadLine << 1 << "«20.905»";
    // The first line parses, and the second is refused on its zero value alone.
    QTest::newRow("sber: zero amount") << sber << "r.txt" << good + sberLine("103177", "0.00", "16/09/2010")
                                       << K::BadLine << 2 << "равна нулю";
    // The date is checked as a real calendar day and not only as a DD/MM/YYYY shape: 31 February
    // fails here, and the ISO order fails in the next row.
    QTest::newRow("sber: no such day")
        << sber << "r.txt" << sberLine("103177", "20.90", "31/02/2010") << K::BadLine << 1 << "«31/02/2010»";
    QTest::newRow("sber: date in another order")
        << sber << "r.txt" << sberLine("103177", "20.90", "2010-09-16") << K::BadLine << 1 << "«2010-09-16»";
    QTest::newRow("sber: letters in the account")
        << sber << "r.txt" << sberLine("10317A", "20.90", "16/09/2010") << K::BadLine << 1 << "«10317A»";
    // Nineteen digits, one past the eighteen the row name allows.
    QTest::newRow("sber: account beyond 18 digits")
        << sber << "r.txt" << sberLine("1234567890123456789", "20.90", "16/09/2010") << K::BadLine << 1
        << "«1234567890123456789»";
    QTest::newRow("sber: thirteen header lines")
        << sber << "r.txt" << QStringLiteral("#1 ;x\n").repeated(13) + good << K::BadLine << 13
        << "больше двенадцати";
    // Putting 1000 letters in place of the three characters "И;А" turns a 55-character line into
    // one of 1052, past the 1000-character limit.
    QTest::newRow("sber: over-long line")
        << sber << "r.txt"
        << good + sberLine("103177", "20.90", "16/09/2010").replace("И;А", QString(1000, 'A')) << K::BadLine
        << 2 << "длиннее 1000";
    // A caret-separated line is not a Sberbank line at all. The kind is WrongLayout with no reason
    // to match, and malformed checks its fixed message instead.
    QTest::newRow("sber: other layout") << sber << "r.txt"
                                        << "1^2^3^4^5\n"
                                        << K::WrongLayout << 1 << "";
    QTest::newRow("sber: empty file") << sber << "r.txt"
                                      << "" << K::NoPayments << 0 << "нет ни одного платежа";
    QTest::newRow("sber: only the header") << sber << "r.txt"
                                           << "#1 ;x\n#2 ;y\n\n"
                                           << K::NoPayments << 0 << "нет ни одного платежа";

    const int ncc = int(Layout::Ncc);
    // Fixed-width NCC line. The error texts below place the account at offsets 11–16, a
    // 12-character amount field at 47–58 and a YYYYMMDD date at 59–66, so offset 50 falls in the
    // amount and offsets 63–64 hold the month.
    const QString nccGood =
        QStringLiteral("77010000001100203              0000000000000001000000002750201412101530");
    QTest::newRow("ncc: letters in roubles")
        << ncc << "n.txt" << nccGood + "\n" + QString(nccGood).replace(50, 1, QLatin1Char('O')) + "\n"
        << K::BadLine << 2 << "«000O00002750»";
    QTest::newRow("ncc: no such month")
        << ncc << "n.txt" << QString(nccGood).replace(63, 2, QStringLiteral("13")) + "\n"
        << K::BadLine << 1 << "«20141310»";
    // Sixty characters end inside the date, and the reason asks for a line of at least 67.
    QTest::newRow("ncc: short line") << ncc << "n.txt" << nccGood + "\n" + nccGood.left(60) + "\n"
                                     << K::BadLine << 2 << "короче 67";
    // Six spaces blank the account field at offsets 11–16.
    QTest::newRow("ncc: blank account")
        << ncc << "n.txt" << QString(nccGood).replace(11, 6, QString(6, ' ')) + "\n"
        << K::BadLine << 1 << "лицевой счет";

    const int erip = int(Layout::Erip);
    const QString eripHead = QStringLiteral("1^2^3^4^5^6^7^8^9^10^11^12^13^14^15\n");
    const QString eripLine =
        QStringLiteral("1^1^100203^И^А^09.2014^13000.00^0.00^13000.00^20140915091300^x^CASH\n");
    QTest::newRow("erip: summary line at the end")
        << erip << "e.210" << eripHead + eripLine + "ИТОГО^13000.00\n"
        << K::BadLine << 3 << "меньше 10 полей";
    // A stamp cut down to year and month is refused and quoted.
    QTest::newRow("erip: short stamp")
        << erip << "e.210" << eripHead + QString(eripLine).replace("20140915091300", "201409") << K::BadLine
        << 2 << "«201409»";
    // A file holding only the header has no payments, and the empty reason here matches any text.
    QTest::newRow("erip: header only") << erip << "e.210" << eripHead << K::NoPayments << 0 << "";

    // CSV fields are split on semicolons: a DD.MM.YYYY date, a number, the account, a name and the
    // amount. A two-digit year and a decimal comma are both refused.
    const int csv = int(Layout::Csv);
    QTest::newRow("csv: amount with a comma") << csv << "p.csv"
                                              << "16.09.2014;1;100203;И;250,50\n"
                                              << K::BadLine << 1 << "«250,50»";
    QTest::newRow("csv: short date") << csv << "p.csv"
                                     << "16.09.14;1;100203;И;250.50\n"
                                     << K::BadLine << 1 << "«16.09.14»";
    QTest::newRow("csv: missing fields") << csv << "p.csv"
                                         << "16.09.2014;1;100203;И;250.50\n16.09.2014;1\n"
                                         << K::BadLine << 2 << "меньше 5 полей";

    const int erp = int(Layout::Erp);
    QTest::newRow("erp: exponent amount") << erp << "p.erp"
                                          << "*head\n16/09/2014;1;100203;И;А;1e3\n"
                                          << K::BadLine << 2 << "«1e3»";
    QTest::newRow("erp: line without separators") << erp << "p.erp"
                                                  << "*head\n16/09/2014;1;100203;И;А;10\nИТОГО 10\n"
                                                  << K::BadLine << 3 << "меньше 6 полей";

    const int kaluga = int(Layout::Kaluga);
    QTest::newRow("kaluga: no date in the name") << kaluga << "reestr.txt"
                                                 << "|100203|А|160.00|\n"
                                                 << K::BadFileName << 0 << "_yДДММГГГГ";
    QTest::newRow("kaluga: no such date in the name") << kaluga << "1_40_001_y31022015.txt"
                                                      << "|100203|А|160.00|\n"
                                                      << K::BadFileName << 0 << "_yДДММГГГГ";
    QTest::newRow("kaluga: amount without kopecks") << kaluga << "1_y20052015.txt"
                                                    << "|100203|А|160|\n"
                                                    << K::BadLine << 1 << "«160»";
    // A plain total line is refused because it lacks the pipe-separated shape that the reason
    // spells out.
    QTest::newRow("kaluga: total line") << kaluga << "1_y20052015.txt"
                                        << "|100203|А|160.00|\nИТОГО 160.00\n"
                                        << K::BadLine << 2 << "|счет|";

    const int bash = int(Layout::Bashkortostan);
    QTest::newRow("bashkortostan: letters in the account") << bash << "b.txt"
                                                           << "#33.00;\n#1;\n#;\n;А;10O203;33.00;\n"
                                                           << K::BadLine << 4 << "«10O203»";
}

void TestBankParsers::malformed() {
    QFETCH(int, layout);
    QFETCH(QString, fileName);
    QFETCH(QString, text);
    QFETCH(ParseError::Kind, kind);
    QFETCH(int, line);
    QFETCH(QString, reason);
    // Every case is fed as Windows-1251 bytes with a fixed file time of 2016-03-14 09:00.
    const ParseResult r = parse(layout, {cp1251(text), fileName, QDateTime(QDate(2016, 3, 14), QTime(9, 0))});
    // On an unexpected success, the rows are printed as the failure text.
    QVERIFY2(!r.ok(), qPrintable(rowsText(r)));
    QCOMPARE(r.error->kind, kind);
    QCOMPARE(r.error->line, line);
    QVERIFY2(r.error->reason.contains(reason), qPrintable(r.error->reason));
    QVERIFY(r.rows.isEmpty());
    const QString message = r.error->message();
    // WrongLayout gives a fixed message with no line in it. Every other kind starts with the
    // read-error heading and, when a line is named, quotes "Строка N: " plus at least the first 20
    // characters of that source line, e.g. "Строка 2: И;А;103177;20.90;;01" for the missing-fields
    // case.
    if (kind == ParseError::Kind::WrongLayout) {
        QCOMPARE(message, QStringLiteral("Формат файла не распознан"));
    } else {
        QVERIFY2(message.startsWith(QStringLiteral("Ошибка чтения файла.\n")), qPrintable(message));
        if (line > 0)
            QVERIFY2(message.contains(QStringLiteral("Строка %1: ").arg(line) +
                                      text.split('\n')[line - 1].left(20)),
                     qPrintable(message));
    }
}

void TestBankParsers::longLineIsReadWhole() {
    // A long address does not push the payment date out of reach.
    const QString address(400, QChar(0x416));
    // The address fills 400 characters but the line is 459 long, under the 1000 limit. The file
    // time is empty, so the expected date can only come from the line's tenth field.
    const QString text =
        QStringLiteral("ИВАНОВ;%1;103177;20.90;;01/08/2010;31/08/2010;5:;1;16/09/2010\r\n").arg(address);
    const ParseResult r = parseSberbankText({cp1251(text), QStringLiteral("r.txt"), {}});
    QVERIFY2(r.ok(), qPrintable(errorText(r)));
    QCOMPARE(rowsText(r), QStringLiteral("103177 20.90 2010-09-16 Банк"));
}

// Lines end as the program that wrote the file ends them; old Mac programs end them with a CR alone
// (such a file was "Формат файла не распознан"). A bad second line is named as line 2 in each.
void TestBankParsers::lineEnds_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("CR LF") << "\r\n";
    QTest::newRow("LF") << "\n";
    QTest::newRow("CR alone") << "\r";
}

void TestBankParsers::lineEnds() {
    QFETCH(QString, end);
    const QString good = QStringLiteral("16.09.2014;1;100203;ИВАНОВ;250.50") + end +
                         QStringLiteral("17.09.2014;2;100204;ПЕТРОВ;100.00") + end;
    const ParseResult r = parseCsv({cp1251(good), QStringLiteral("p.csv"), {}});
    QVERIFY2(r.ok(), qPrintable(errorText(r)));
    QCOMPARE(rowsText(r), QStringLiteral("100203 250.50 2014-09-16 Банк | 100204 100.00 2014-09-17 Банк"));
    const QString bad = QStringLiteral("16.09.2014;1;100203;ИВАНОВ;250.50") + end +
                        QStringLiteral("17.09.2014;2;ПЕТРОВ;П;1") + end;
    const ParseResult b = parseCsv({cp1251(bad), QStringLiteral("p.csv"), {}});
    QVERIFY(!b.ok());
    QCOMPARE(b.error->kind, ParseError::Kind::BadLine);
    QCOMPARE(b.error->line, 2);
}

// A NUL byte or another control character inside a value is shown, not swallowed: the account
// "100<NUL>000" must not read as the valid "100000".
void TestBankParsers::controlCharactersAreShown() {
    // The NUL is appended as a raw byte, so the account field holds "100", a zero byte and "000".
    // The message must show the visible ␀ sign in both the quoted value and the echoed line, and
    // must hold no real NUL.
    QByteArray bytes = cp1251(QStringLiteral("16.09.2014;1;100203;ИВАНОВ;250.50\r\n17.09.2014;2;100"));
    bytes += '\0';
    bytes += cp1251(QStringLiteral("000;ПЕТРОВ;100.00\r\n"));
    const ParseResult r = parseCsv({bytes, QStringLiteral("p.csv"), {}});
    QVERIFY(!r.ok());
    QCOMPARE(r.error->line, 2);
    const QString message = r.error->message();
    QVERIFY2(message.contains(QStringLiteral("«100␀000»")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("17.09.2014;2;100␀000;ПЕТРОВ;100.00")), qPrintable(message));
    QVERIFY2(!message.contains(QChar(0)), qPrintable(message));
}

void TestBankParsers::encodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The same two lines in four encodings, with each UTF form led by its byte order mark.
    const QString text = QStringLiteral("16.09.2014;1;100203;ИВАНОВ;250.50\r\n17.09.2014;2;ПЕТРОВ;П;1\r\n");
    QStringEncoder utf16le(QStringConverter::Utf16LE);
    QStringEncoder utf16be(QStringConverter::Utf16BE);
    QTest::newRow("Windows-1251") << cp1251(text);
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("UTF-16 LE with a mark") << QByteArray("\xFF\xFE") + QByteArray(utf16le(text));
    QTest::newRow("UTF-16 BE with a mark") << QByteArray("\xFE\xFF") + QByteArray(utf16be(text));
}

void TestBankParsers::encodings() {
    // The second line's account is a name: the message quotes it in Cyrillic whatever the encoding,
    // and the first line is read.
    QFETCH(QByteArray, bytes);
    const ParseResult r = parseCsv({bytes, QStringLiteral("p.csv"), {}});
    QVERIFY(!r.ok());
    QCOMPARE(r.error->line, 2);
    // lineText is the decoded second line without its line end.
    QCOMPARE(r.error->lineText, QStringLiteral("17.09.2014;2;ПЕТРОВ;П;1"));
    QVERIFY2(r.error->message().contains(QStringLiteral("«ПЕТРОВ»")), qPrintable(r.error->message()));
    // A second parse keeps the bytes up to and including the first newline byte, so it reads only
    // line one, which must succeed.
    const ParseResult first = parseCsv({bytes.left(bytes.indexOf("\n") + 1), QStringLiteral("p.csv"), {}});
    QVERIFY2(first.ok(), qPrintable(errorText(first)));
    QCOMPARE(rowsText(first), QStringLiteral("100203 250.50 2014-09-16 Банк"));
}

void TestBankParsers::tables_data() {
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("record");
    // rows holds the expected rows, or is empty when an error is expected. record is the 1-based
    // record the error names, or 0 for a fault of the whole table, and reason is a substring where
    // an empty one matches any reason.
    QTest::addColumn<QString>("reason");
    using banktest::DbfField;
    const QStringList good = {"100203", "50.00", "1.00", "20140201", "ОТДЕЛЕНИЕ"};
    // Only IDENT, SUMPL and DATADOC are present. The account stored as N(12,2), e.g. "100203.00",
    // reads as 100203, and the amounts come out exact from 0.05 up to 1234567.89, which fills the
    // whole 10-byte field.
    QTest::newRow("amounts exact, number account with decimals")
        << dbfTable({{"IDENT", 'N', 12, 2}, {"SUMPL", 'N', 10, 2}, {"DATADOC", 'D', 8, 0}},
                    {{"100203.00", "0.05", "20140201"}, {"100245.00", "1234567.89", "20140228"}})
        << "100203 0.05 2014-02-01 банк | 100245 1234567.89 2014-02-28 банк" << 0 << "";
    // Character fields are accepted for the account and for a DD.MM.YYYY date.
    QTest::newRow("account kept as text, date as text")
        << dbfTable({{"IDENT", 'C', 10, 0}, {"SUMPL", 'N', 10, 2}, {"DATADOC", 'C', 10, 0}},
                    {{"100203", "50.00", "01.02.2014"}})
        << "100203 50.00 2014-02-01 банк" << 0 << "";
    // good goes first, so the faulty record is number 2.
    QTest::newRow("letters in the amount")
        << dbfTable(sberbankFields(), {good, {"100245", "5O.00", "0", "20140201", ""}}) << "" << 2
        << "«5O.00»";
    QTest::newRow("negative amount") << dbfTable(sberbankFields(),
                                                 {{"100245", "-50.00", "0", "20140201", ""}})
                                     << "" << 1 << "«-50.00»";
    QTest::newRow("zero amount") << dbfTable(sberbankFields(), {{"100245", "0.00", "0", "20140201", ""}})
                                 << "" << 1 << "равна нулю";
    QTest::newRow("empty date") << dbfTable(sberbankFields(), {{"100245", "50.00", "0", "", ""}}) << "" << 1
                                << "дата";
    QTest::newRow("no such day") << dbfTable(sberbankFields(), {{"100245", "50.00", "0", "20140230", ""}})
                                 << "" << 1 << "«20140230»";
    QTest::newRow("no DATADOC field")
        << dbfTable({{"IDENT", 'N', 10, 0}, {"SUMPL", 'N', 10, 2}}, {{"100203", "50.00"}}) << "" << 0
        << "нет полей";
    // chopped(20) removes the end-of-file byte and the last 19 bytes of the second 59-byte record,
    // so the data stops short of what the header promises.
    QTest::newRow("cut short") << dbfTable(sberbankFields(), {good, good}).chopped(20) << "" << 0
                               << "обрезана";
    // Text bytes are not a table at all, and the empty reason accepts whatever the parser reports.
    QTest::newRow("text file") << cp1251(QStringLiteral("16.09.2014;1;100203;И;250.50\r\n")) << "" << 0 << "";
    // A leading "*" marks the only record deleted, which leaves no payment.
    QTest::newRow("only deleted records")
        << dbfTable(sberbankFields(), {QStringList{"*"} + good}) << "" << 0 << "нет ни одного платежа";
}

void TestBankParsers::tables() {
    QFETCH(QByteArray, table);
    QFETCH(QString, rows);
    QFETCH(int, record);
    QFETCH(QString, reason);
    const ParseResult r = parseSberbankTable({table, QStringLiteral("p.dbf"), {}});
    // An empty expected row text means the case must fail instead.
    if (!rows.isEmpty()) {
        QVERIFY2(r.ok(), qPrintable(errorText(r)));
        QCOMPARE(rowsText(r), rows);
        return;
    }
    QVERIFY(!r.ok());
    QCOMPARE(r.error->line, record);
    QVERIFY2(r.error->reason.contains(reason), qPrintable(r.error->reason));
    // A record-level message names the record by its number, followed by "IDENT=".
    if (record > 0)
        QVERIFY2(r.error->message().contains(QStringLiteral("Запись %1: IDENT=").arg(record)),
                 qPrintable(r.error->message()));
}

void TestBankParsers::tableCodePage_data() {
    QTest::addColumn<int>("ldid");
    QTest::addColumn<QByteArray>("codec");
    // Each row pairs a language driver byte with the code page the table's text is written in.
    // Byte 0 names none and is expected to read as Windows-1251.
    QTest::newRow("866 (FoxPro DOS)") << 38 << QByteArray("IBM866");
    QTest::newRow("866 (Russian MS-DOS)") << 101 << QByteArray("IBM866");
    QTest::newRow("1251") << 201 << QByteArray("windows-1251");
    QTest::newRow("none named: 1251") << 0 << QByteArray("windows-1251");
}

void TestBankParsers::tableCodePage() {
    // A text account that is a name is quoted in the message as the table's code page spells it.
    QFETCH(int, ldid);
    QFETCH(QByteArray, codec);
    // The account is a C field holding a name, so it fails as an account and its text reaches the
    // reason. It is spelled right only if the parser decodes with the code page that ldid selects.
    const QByteArray table = dbfTable({{"IDENT", 'C', 10, 0}, {"SUMPL", 'N', 10, 2}, {"DATADOC", 'D', 8, 0}},
                                      {{"ЖУКОВ", "50.00", "20140201"}}, quint8(ldid), codec.constData());
    const ParseResult r = parseSberbankTable({table, QStringLiteral("p.dbf"), {}});
    QVERIFY(!r.ok());
    QVERIFY2(r.error->reason.contains(QStringLiteral("«ЖУКОВ»")), qPrintable(r.error->reason));
}

void TestBankParsers::choiceOfLayout_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("belarusPost");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outcome");
    const QString sber = QStringLiteral("И;А;103177;20.90;;01/08/2010;31/08/2010;5:;1;16/09/2010\n");
    const QString erip = QStringLiteral("h\n1^1^100203^И^А^09.2014^13.00^0.00^13.00^20140915091300\n");
    // The upper-case ".TXT" still selects the .txt layouts.
    QTest::newRow("txt: Sberbank") << "r.TXT" << false << sber << "103177 20.90 2010-09-16 Банк";
    QTest::newRow("txt: the Sberbank error, not the NCC one")
        << "r.txt" << false << sber + QString(sber).replace("20.90", "20,90")
        << "Ошибка чтения файла.\nСтрока 2: И;А;103177;20,90;;01/08/2010;31/08/2010;5:;1;16/09/2010\n"
           "сумма «20,90» записана неверно (нужны цифры, точка и не больше двух знаков копеек)";
    QTest::newRow("txt: neither layout") << "r.txt" << false << "просто текст\n"
                                         << "Формат файла не распознан";
    // An empty .txt file reports no payments rather than an unknown layout.
    QTest::newRow("txt: empty") << "r.txt" << false << ""
                                << "Ошибка чтения файла.\nв файле нет ни одного платежа";
    QTest::newRow("210: ERIP") << "e.210" << false << erip << "100203 13.00 2014-09-15 Банк";
    // With belarusPost set, the ERIP text in a .txt file reads as Belarus post, with place
    // "Почта".
    QTest::newRow("Belarus post whatever the extension")
        << "e.txt" << true << erip << "100203 13.00 2014-09-15 Почта";
    // An unknown extension, or none at all, offers no layout, so even a valid Sberbank line goes
    // unrecognised.
    QTest::newRow("extension without a layout") << "r.sql" << false << sber << "Формат файла не распознан";
    QTest::newRow("no extension") << "reestr" << false << sber << "Формат файла не распознан";
}

void TestBankParsers::choiceOfLayout() {
    QFETCH(QString, fileName);
    QFETCH(bool, belarusPost);
    QFETCH(QString, text);
    QFETCH(QString, outcome);
    const PaymentFile file{cp1251(text), fileName, {}};
    const ParseResult r = parseWithLayouts(layoutsByExtension(fileName, belarusPost), file);
    // One comparison covers both outcomes: the row text on success and the full error message
    // otherwise.
    QCOMPARE(r.ok() ? rowsText(r) : r.error->message(), outcome);
}

void TestBankParsers::customPreview_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("startLine");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("accountField");
    QTest::addColumn<int>("amountField");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("error");
    const QString text = QStringLiteral("Реестр\n 100203 ; ИВАНОВ ;; 250.50 ;\n\n100245;ПЕТРОВ;;10\n");
    QTest::newRow("fields trimmed, empty ones kept, blank lines passed")
        << text << 2 << ";" << 1 << 4
        << QStringList{"100203;250.50;2014-09-16;касса", "100245;10;2014-09-16;касса"} << "";
    QTest::newRow("start line 0 reads the first line")
        << text << 0 << ";" << 1 << 4 << QStringList{} << "Строка 1: в строке нет поля 4";
    QTest::newRow("trailing separator opens no field")
        << text << 2 << ";" << 1 << 5 << QStringList{} << "Строка 2: в строке нет поля 5";
    QTest::newRow("several characters as the separator")
        << "100203::250.50\n"
        << 1 << "::" << 1 << 2 << QStringList{"100203;250.50;2014-09-16;касса"} << "";
    // A zero field number or an empty separator is refused with a layout message and no preview
    // lines.
    QTest::newRow("no field number") << text << 2 << ";" << 0 << 4 << QStringList{}
                                     << "Не задан номер поля лицевого счета";
    QTest::newRow("no separator") << text << 2 << "" << 1 << 4 << QStringList{}
                                  << "Не задан разделитель полей";
}

void TestBankParsers::customPreview() {
    QFETCH(QString, text);
    QFETCH(int, startLine);
    QFETCH(QString, separator);
    QFETCH(int, accountField);
    QFETCH(int, amountField);
    QFETCH(QStringList, lines);
    QFETCH(QString, error);
    // The fields are, in order: start line, separator, account field, amount field, and the date
    // and place given to every row.
    const CustomLayout layout{startLine,   separator,          accountField,
                              amountField, QDate(2014, 9, 16), QStringLiteral("касса")};
    const CustomPreview p = previewCustomLayout(cp1251(text), layout);
    QCOMPARE(p.lines, lines);
    QCOMPARE(p.error, error);
}

void TestBankParsers::customRows() {
    const CustomLayout layout{2, QStringLiteral(";"), 1, 4, QDate(2014, 9, 16), QStringLiteral("касса")};
    // This is the same layout as in customPreview, but parsed into rows, where "10" becomes 10.00
    // and each row takes the layout's date and place.
    const QByteArray text = cp1251(QStringLiteral("Реестр\n100203;ИВАНОВ;;250.50\n100245;ПЕТРОВ;;10\n"));
    const ParseResult r = parseCustomLayout({text, QStringLiteral("x.txt"), {}}, layout);
    QVERIFY2(r.ok(), qPrintable(errorText(r)));
    QCOMPARE(rowsText(r), QStringLiteral("100203 250.50 2014-09-16 касса | 100245 10.00 2014-09-16 касса"));

    const ParseResult bad = parseCustomLayout(
        {cp1251(QStringLiteral("Реестр\n100203;ИВАНОВ;;250,50\n")), QStringLiteral("x.txt"), {}}, layout);
    QVERIFY(!bad.ok());
    QCOMPARE(bad.error->line, 2);
    QVERIFY2(bad.error->reason.contains(QStringLiteral("«250,50»")), qPrintable(bad.error->reason));
}

// Provides a main that runs the slots with no GUI application. The .moc include supplies the
// meta-object code for the Q_OBJECT class declared in this source.
QTEST_GUILESS_MAIN(TestBankParsers)
#include "test_bank_parsers.moc"
