// Register text of both layouts, the template's storage and the bank file's bytes, without a database.
#include "bankexport/core/export_error.h"
#include "bankexport/core/register_export.h"
#include "bankexport/core/register_layout.h"
#include "platform/settings/ini_file.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace bankexport;
using money::Money;

namespace {

// Builds one subscriber with a fixed name and address, a debt of -54.50 and a tariff of 350.00.
// The caller sets only the account, the amount in kopecks and the block, which defaults to "2".
// Every expected string in these tests is spelled out from these fixed values, so changing one
// here changes the expectations across the file.
SubscriberRow subscriber(qint64 account, qint64 amountKopecks, const QString& block = QStringLiteral("2")) {
    SubscriberRow s;
    s.fio = QStringLiteral("ИВАНОВ ИВАН ИВАНОВИЧ");
    s.city = QStringLiteral("МОСКВА");
    s.street = QStringLiteral("ЛЕНИНА");
    s.house = QStringLiteral("34Б");
    s.block = block;
    s.apartment = QStringLiteral("12А");
    s.account = account;
    s.amount = Money::fromKopecks(amountKopecks);
    s.debt = Money::fromKopecks(-5450);
    s.tariff = Money::fromKopecks(35000);
    return s;
}

// A template with every line row and header row empty: no separators, lengths or items.
ExportTemplate emptyTemplate() {
    ExportTemplate t;
    // Each header row gets no text, no computed item (-1) and no line break. The header then adds
    // nothing, and the output begins with the register's own line end, which is why the
    // expectations start with "\r\n".
    for (HeaderRow& h : t.header)
        h = HeaderRow{QString(), -1, false};
    // The template's currency separator is used for "Сумма к оплате" and the header total: 12050
    // kopecks print as "120.50".
    t.currencySeparator = QStringLiteral(".");
    return t;
}

// The date shows as "31.05.2016" in the header test. The taxpayer number makes up the first ten
// digits of every expected barcode.
LayoutOptions templateOptions(const ExportTemplate& t) {
    LayoutOptions o;
    o.layout = Layout::Template;
    o.exportTemplate = t;
    o.date = QDate(2016, 5, 31);
    o.inn = QStringLiteral("5050505050");
    return o;
}

// Any template check that throws happens in the RegisterLayout constructor, before build reads a
// single row.
QString build(const LayoutOptions& o, const std::vector<SubscriberRow>& rows) {
    return RegisterLayout(o).build(rows);
}

} // namespace

// Each slot ending in _data fills a table that QtTest runs the slot of the same name over, once
// per row.
class TestRegisterLayout : public QObject {
    Q_OBJECT
private slots:
    void sberbank_data();
    void sberbank();
    void everyTemplateField_data();
    void everyTemplateField();
    void padding_data();
    void padding();
    void header_data();
    void header();
    void badLengthStopsBeforeAnything_data();
    void badLengthStopsBeforeAnything();
    void typedTextKeepsTheFields_data();
    void typedTextKeepsTheFields();
    void barcodeNeedsInnAndAmount_data();
    void barcodeNeedsInnAndAmount();
    void subscriberWithoutAmountIsNamed();
    void progressStepsOncePerSubscriber();
    void windows1251Bytes();
    void lineTemplateFileRoundTrip();
    void headerTemplateMissingKeysGiveDefaults();
    void settingsKeepTextsExactly();
    void savingReplacesWholeFileOrNothing();
};

// Each expected register opens with the file sum 350,00 + 120,50 = 470,50 (comma as the decimal
// mark), then the fixed #TYPE, #SERVICE and #NOTE lines. One CRLF-ended line per subscriber
// follows: name;city,street,house plus "К" and block,apartment;account;amount.
void TestRegisterLayout::sberbank_data() {
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("expected");
    // "#SERVICE " keeps its trailing blank, and #NOTE has none; the comparison is exact.
    const QString head = QStringLiteral("#TYPE 7\r\n#SERVICE \r\n#NOTE\r\n");
    QTest::newRow("block") << "1"
                           << QStringLiteral("#FILESUM 470,50\r\n") + head +
                                  QStringLiteral(
                                      "ИВАНОВ ИВАН ИВАНОВИЧ;МОСКВА,ЛЕНИНА,34БК1,12А;103177;350,00\r\n"
                                      "ИВАНОВ ИВАН ИВАНОВИЧ;МОСКВА,ЛЕНИНА,34БК1,12А;103178;120,50\r\n");
    QTest::newRow("no block") << "-"
                              << QStringLiteral("#FILESUM 470,50\r\n") + head +
                                     QStringLiteral(
                                         "ИВАНОВ ИВАН ИВАНОВИЧ;МОСКВА,ЛЕНИНА,34Б,12А;103177;350,00\r\n"
                                         "ИВАНОВ ИВАН ИВАНОВИЧ;МОСКВА,ЛЕНИНА,34Б,12А;103178;120,50\r\n");
    // A block never entered must not leave a bare "К" in the address.
    QTest::newRow("empty block") << ""
                                 << QStringLiteral("#FILESUM 470,50\r\n") + head +
                                        QStringLiteral(
                                            "ИВАНОВ ИВАН ИВАНОВИЧ;МОСКВА,ЛЕНИНА,34Б,12А;103177;350,00\r\n"
                                            "ИВАНОВ ИВАН ИВАНОВИЧ;МОСКВА,ЛЕНИНА,34Б,12А;103178;120,50\r\n");
}

void TestRegisterLayout::sberbank() {
    QFETCH(QString, block);
    QFETCH(QString, expected);
    // The layout is never set, so the default options produce the Sberbank register shown in the
    // table.
    LayoutOptions o;
    // The Sberbank layout does not look at the template, whatever it holds.
    o.exportTemplate = ExportTemplate::defaults();
    // The amounts 35000 and 12050 kopecks give the two lines' 350,00 and 120,50 and the 470,50
    // total.
    QCOMPARE(build(o, {subscriber(103177, 35000, block), subscriber(103178, 12050, block)}), expected);
}

// Each row places one field code between "<" and ">". Code -1 means no field, and the empty value
// shows as "<>".
void TestRegisterLayout::everyTemplateField_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("block");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << -1 << "2" << qint64(35000) << "<>";
    QTest::newRow("ФИО") << int(FieldName) << "2" << qint64(35000) << "<ИВАНОВ ИВАН ИВАНОВИЧ>";
    QTest::newRow("Город") << int(FieldCity) << "2" << qint64(35000) << "<МОСКВА>";
    QTest::newRow("Улица") << int(FieldStreet) << "2" << qint64(35000) << "<ЛЕНИНА>";
    QTest::newRow("Дом") << int(FieldHouse) << "2" << qint64(35000) << "<34Б>";
    QTest::newRow("Корпус") << int(FieldBlock) << "2" << qint64(35000) << "<2>";
    // A block of "-" prints as nothing, the same as an empty block in the Sberbank layout.
    QTest::newRow("Корпус -") << int(FieldBlock) << "-" << qint64(35000) << "<>";
    QTest::newRow("Квартира") << int(FieldApartment) << "2" << qint64(35000) << "<12А>";
    QTest::newRow("Л. счет") << int(FieldAccount) << "2" << qint64(35000) << "<103177>";
    QTest::newRow("Сумма к оплате") << int(FieldAmount) << "2" << qint64(12050) << "<120.50>";
    // A negative amount keeps its sign and two decimals: -5 kopecks give "-0.05".
    QTest::newRow("Сумма к оплате, negative") << int(FieldAmount) << "2" << qint64(-5) << "<-0.05>";
    // The digits are the taxpayer number 5050505050, the account 103177, and ten digits equal to
    // 1000000000 plus whole roubles: 1000000000 + 350 = 1000000350.
    QTest::newRow("Штрих-код") << int(FieldBarcode) << "2" << qint64(35000) << "<50505050501031771000000350>";
    // Whole roubles, half up, as on the notice; a credit keeps ten digits.
    QTest::newRow("Штрих-код, kopecks")
        << int(FieldBarcode) << "2" << qint64(12050) << "<50505050501031771000000121>";
    // -500 roubles give 1000000000 - 500 = 999999500, written with a leading zero to fill ten
    // digits.
    QTest::newRow("Штрих-код, credit")
        << int(FieldBarcode) << "2" << qint64(-50000) << "<50505050501031770999999500>";
    QTest::newRow("Порядковый номер") << int(FieldRunningNumber) << "2" << qint64(35000) << "<1>";
    // The debt ignores the template's currency separator. -5450 kopecks print as "-54,5", with a
    // comma and no trailing zero, while the tariff 35000 prints as "350".
    QTest::newRow("Долг") << int(FieldDebt) << "2" << qint64(35000) << "<-54,5>";
    QTest::newRow("Тариф") << int(FieldTariff) << "2" << qint64(35000) << "<350>";
}

void TestRegisterLayout::everyTemplateField() {
    QFETCH(int, field);
    QFETCH(QString, block);
    QFETCH(qint64, amount);
    QFETCH(QString, expected);
    ExportTemplate t = emptyTemplate();
    // LineRow fields in order are left separator, length, left padding, field code, right padding
    // and right separator. Only the first line row is filled, so each line shows exactly one
    // field.
    t.lines[0] = LineRow{QStringLiteral("<"), QString(), QString(), field, QString(), QStringLiteral(">")};
    QCOMPARE(build(templateOptions(t), {subscriber(103177, amount, block)}),
             QStringLiteral("\r\n") + expected + "\r\n");
}

// Columns are the length text, the left padding character and the right padding character for an
// account, name, barcode, block or empty field ending in ";".
void TestRegisterLayout::padding_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("expected");
    QTest::newRow("left zeros") << int(FieldAccount) << "10"
                                << "0"
                                << ""
                                << "0000103177;";
    QTest::newRow("right blanks") << int(FieldAccount) << "8"
                                  << ""
                                  << " "
                                  << "103177  ;";
    // A value longer than the length is never cut: the 20-character name stays whole against a
    // length of 5.
    QTest::newRow("longer value kept whole") << int(FieldName) << "5"
                                             << ""
                                             << "_"
                                             << "ИВАНОВ ИВАН ИВАНОВИЧ;";
    QTest::newRow("exact length") << int(FieldAccount) << "6"
                                  << "0"
                                  << ""
                                  << "103177;";
    // Padding needs both a length and a character; either one alone leaves the value as it is.
    QTest::newRow("length without character") << int(FieldAccount) << "10"
                                              << ""
                                              << ""
                                              << "103177;";
    QTest::newRow("character without length") << int(FieldAccount) << ""
                                              << "0"
                                              << ""
                                              << "103177;";
    // The 26-digit barcode gets four zeros to reach 30.
    QTest::newRow("barcode to 30") << int(FieldBarcode) << "30"
                                   << "0"
                                   << ""
                                   << "000050505050501031771000000350;";
    // With no field the whole length is filler: four "*".
    QTest::newRow("no field, filler") << -1 << "4"
                                      << ""
                                      << "*"
                                      << "****;";
    QTest::newRow("block -, filler") << int(FieldBlock) << "3"
                                     << "_"
                                     << ""
                                     << "___;";
    // When both paddings are given, only the left one is applied.
    QTest::newRow("both sides, left used") << int(FieldAccount) << "8"
                                           << "0"
                                           << "_"
                                           << "00103177;";
    // Blanks around the length text are ignored, so " 7 " counts as 7.
    QTest::newRow("blank around length") << int(FieldAccount) << " 7 "
                                         << "0"
                                         << ""
                                         << "0103177;";
}

void TestRegisterLayout::padding() {
    QFETCH(int, field);
    QFETCH(QString, length);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QString, expected);
    ExportTemplate t = emptyTemplate();
    // The block is "-", so the block case pads an empty value.
    t.lines[0] = LineRow{QString(), length, left, field, right, QStringLiteral(";")};
    QCOMPARE(build(templateOptions(t), {subscriber(103177, 35000, QStringLiteral("-"))}),
             QStringLiteral("\r\n") + expected + "\r\n");
}

// For each header row, the table gives its text, a computed item and whether a CRLF follows it.
// Rows not listed keep the empty rows from emptyTemplate.
void TestRegisterLayout::header_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("items");
    QTest::addColumn<QList<bool>>("breaks");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all empty") << QStringList() << QList<int>() << QList<bool>() << "."
                               << "";
    // HeaderTotal is 350.00 + 120.50 = 470.50 with "." as the separator. HeaderCount is the 2
    // subscribers, and each item follows its row's text.
    QTest::newRow("one line") << QStringList{"#SUM ", " N="} << QList<int>{HeaderTotal, HeaderCount}
                              << QList<bool>{false, false} << "."
                              << "#SUM 470.50 N=2";
    // An empty currency separator joins roubles and kopecks: 470.50 becomes "47050".
    QTest::newRow("currency separator")
        << QStringList{"S="} << QList<int>{HeaderTotal} << QList<bool>{false} << ""
        << "S=47050";
    // HeaderNone prints only the text, and the date comes out as dd.MM.yyyy.
    QTest::newRow("lines and date") << QStringList{"Реестр", "от ", ""}
                                    << QList<int>{HeaderNone, HeaderDate, HeaderCount}
                                    << QList<bool>{true, true, false} << "."
                                    << "Реестр\r\nот 31.05.2016\r\n2";
    // A header ending with a break is followed by the register's own line end: an empty line.
    QTest::newRow("break at the end") << QStringList{"H"} << QList<int>{-1} << QList<bool>{true} << "."
                                      << "H\r\n";
}

void TestRegisterLayout::header() {
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, items);
    QFETCH(QList<bool>, breaks);
    QFETCH(QString, currency);
    QFETCH(QString, expected);
    ExportTemplate t = emptyTemplate();
    t.currencySeparator = currency;
    for (int k = 0; k < texts.size(); ++k)
        t.header[size_t(k)] = HeaderRow{texts[k], items[k], breaks[k]};
    // The line shows only the account, so the body is "103177" and "103178", each ending in CRLF
    // after the header's own line end.
    t.lines[0] = LineRow{QString(), QString(), QString(), FieldAccount, QString(), QString()};
    QCOMPARE(build(templateOptions(t), {subscriber(103177, 35000), subscriber(103178, 12050)}),
             expected + QStringLiteral("\r\n103177\r\n103178\r\n"));
}

// row is the 1-based line row that the error message names. The lengths are texts that are not
// whole numbers: ";" (the default length text, as settingsKeepTextsExactly reads back), a decimal
// comma, a letter O in place of zero, and a bare sign.
void TestRegisterLayout::badLengthStopsBeforeAnything_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("length");
    QTest::newRow("default text") << 1 << ";";
    QTest::newRow("comma") << 5 << "1,5";
    QTest::newRow("letters") << 12 << "1O";
    QTest::newRow("sign only") << 3 << "-";
}

void TestRegisterLayout::badLengthStopsBeforeAnything() {
    QFETCH(int, row);
    QFETCH(QString, length);
    ExportTemplate t = emptyTemplate();
    // row is 1-based, so the index into lines is row - 1.
    t.lines[size_t(row - 1)].length = length;
    try {
        // Building the RegisterLayout alone must throw; build is never reached.
        RegisterLayout layout(templateOptions(t));
        QFAIL("a length that is not a number was accepted");
    } catch (const ExportError& e) {
        QCOMPARE(e.message(), QStringLiteral("Длина поля в строке %1 не является числом").arg(row));
    }
    // The Sberbank layout does not read the template.
    LayoutOptions sber = templateOptions(t);
    sber.layout = Layout::Sberbank;
    // The same bad template under the Sberbank layout constructs without throwing. A throw here
    // would end the slot as a failure.
    RegisterLayout{sber};
}

void TestRegisterLayout::typedTextKeepsTheFields_data() {
    // A template line: name, city and account, each between "<" and the row's right separator.
    QTest::addColumn<QString>("separator"); // empty for the Sberbank layout
    QTest::addColumn<QString>("fio");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("expected");
    // In the Sberbank layout, the ";" between fields becomes a blank when typed into a name.
    QTest::newRow("sber, separator in the name") << ""
                                                 << "ИВАНОВ;ИВАН"
                                                 << "МОСКВА"
                                                 << "ИВАНОВ ИВАН;МОСКВА,ЛЕНИНА,34Б,12А;103177;350,00";
    // A CR LF pair becomes one blank, not two.
    QTest::newRow("sber, CR LF in the name") << ""
                                             << "ИВАНОВ\r\nИВАН"
                                             << "МОСКВА"
                                             << "ИВАНОВ ИВАН;МОСКВА,ЛЕНИНА,34Б,12А;103177;350,00";
    // LF, CR, U+2028 and vertical tab each become a blank.
    QTest::newRow("sber, other breaks") << "" << QStringLiteral("А\nБ\rВ\u2028Г\vД") << "МОСКВА"
                                        << "А Б В Г Д;МОСКВА,ЛЕНИНА,34Б,12А;103177;350,00";
    // The address's own commas separate its parts; one typed into a part would add a part.
    QTest::newRow("sber, comma in the city") << ""
                                             << "ИВАНОВ, И."
                                             << "МОСКВА, ЗЕЛЕНОГРАД"
                                             << "ИВАНОВ, И.;МОСКВА  ЗЕЛЕНОГРАД,ЛЕНИНА,34Б,12А;103177;350,00";
    // In the template layout, the row's separator "|" in a value becomes a blank. The ";", which
    // is not this row's separator, is kept.
    QTest::newRow("template, separator in the name") << "|"
                                                     << "ИВАНОВ|ИВАН;"
                                                     << "МОСКВА"
                                                     << "<ИВАНОВ ИВАН;|<МОСКВА|<103177|";
    QTest::newRow("template, break in the city") << ";"
                                                 << "ИВАНОВ"
                                                 << "МОСКВА\n"
                                                 << "<ИВАНОВ;<МОСКВА ;<103177;";
    // Fields separated by blanks: a blank inside a value would split it.
    QTest::newRow("template, blank separator") << " "
                                               << "ИВАНОВ ИВАН"
                                               << "НОВАЯ<УСМАНЬ"
                                               << "<ИВАНОВ_ИВАН <НОВАЯ_УСМАНЬ <103177 ";
}

void TestRegisterLayout::typedTextKeepsTheFields() {
    QFETCH(QString, separator);
    QFETCH(QString, fio);
    QFETCH(QString, city);
    QFETCH(QString, expected);
    SubscriberRow s = subscriber(103177, 35000, QStringLiteral("-"));
    s.fio = fio;
    s.city = city;
    ExportTemplate t = emptyTemplate();
    const QString lt = QStringLiteral("<");
    // Every row has "<" on the left and the table's separator on the right. An empty separator
    // switches the layout to Sberbank below.
    t.lines[0] = LineRow{lt, QString(), QString(), FieldName, QString(), separator};
    t.lines[1] = LineRow{lt, QString(), QString(), FieldCity, QString(), separator};
    t.lines[2] = LineRow{lt, QString(), QString(), FieldAccount, QString(), separator};
    LayoutOptions o = templateOptions(t);
    if (separator.isEmpty())
        o.layout = Layout::Sberbank;
    const QStringList lines = build(o, {s}).split(QStringLiteral("\r\n"));
    // The Sberbank split gives #FILESUM, #TYPE, #SERVICE, #NOTE, the line and an empty tail, which
    // is 6 parts. The template split gives the empty header, the line and the tail, which is 3.
    // Either way the subscriber's line is second from the end.
    QCOMPARE(lines.size(), separator.isEmpty() ? 6 : 3); // the header, one line, the empty tail
    QCOMPARE(lines[lines.size() - 2], expected);
}

void TestRegisterLayout::barcodeNeedsInnAndAmount_data() {
    QTest::addColumn<QString>("inn");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("expected");
    const QString badInn = QStringLiteral(
        "ИНН в реквизитах должен содержать 10 или 12 цифр: поле \"Штрих-код\" не может быть выгружено");
    // The taxpayer number is copied whole, 10 or 12 digits, ahead of the account and the ten
    // amount digits.
    QTest::newRow("10 digits") << "5050505050" << qint64(35000) << "5050505050103177" + QString("1000000350");
    QTest::newRow("12 digits") << "505050505050" << qint64(35000)
                               << "505050505050103177" + QString("1000000350");
    // Blanks around the number are trimmed before its digits are counted.
    QTest::newRow("blanks around") << " 5050505050 " << qint64(35000)
                                   << "5050505050103177" + QString("1000000350");
    QTest::newRow("none") << "" << qint64(35000) << badInn;
    QTest::newRow("9 digits") << "505050505" << qint64(35000) << badInn;
    QTest::newRow("11 digits") << "50505050505" << qint64(35000) << badInn;
    QTest::newRow("13 digits") << "5050505050505" << qint64(35000) << badInn;
    // The capital letter O makes the number fail the digit check.
    QTest::newRow("a letter") << "50505O5050" << qint64(35000) << badInn;
    // 899999999949 kopecks round to 8999999999 roubles, and 1000000000 + 8999999999 = 9999999999
    // still fits in ten digits.
    QTest::newRow("largest amount") << "5050505050" << qint64(899999999949)
                                    << "5050505050103177" + QString("9999999999");
    // 899999999950 kopecks round up to 9000000000 roubles, giving eleven digits and an error
    // naming the account.
    QTest::newRow("amount too large")
        << "5050505050" << qint64(899999999950) << "Сумма к оплате не помещается в штрих-код, л. счет 103177";
    // -1000000000.51 roubles round to -1000000001, and 1000000000 - 1000000001 is negative, so it
    // does not fit.
    QTest::newRow("credit too large") << "5050505050" << qint64(-100000000051)
                                      << "Сумма к оплате не помещается в штрих-код, л. счет 103177";
}

void TestRegisterLayout::barcodeNeedsInnAndAmount() {
    QFETCH(QString, inn);
    QFETCH(qint64, amount);
    QFETCH(QString, expected);
    ExportTemplate t = emptyTemplate();
    t.lines[0] = LineRow{QString(), QString(), QString(), FieldBarcode, QString(), QString()};
    LayoutOptions o = templateOptions(t);
    o.inn = inn;
    QString result;
    try {
        // value(1) takes the line after the empty header. It returns an empty string if that line
        // is missing, so the comparison fails cleanly instead of indexing out of range.
        result = build(o, {subscriber(103177, amount)}).split(QStringLiteral("\r\n")).value(1);
    } catch (const ExportError& e) {
        result = e.message();
    }
    QCOMPARE(result, expected);
    // Without a "Штрих-код" row the taxpayer number is not needed.
    t.lines[0].field = FieldAccount;
    o.exportTemplate = t;
    QCOMPARE(build(o, {subscriber(103177, 35000)}), QStringLiteral("\r\n103177\r\n"));
}

void TestRegisterLayout::subscriberWithoutAmountIsNamed() {
    SubscriberRow noTariff = subscriber(100777, 0);
    // Clearing the amount leaves the second subscriber with none. The error names that
    // subscriber's account even though the first row is valid.
    noTariff.amount.reset();
    LayoutOptions o;
    try {
        build(o, {subscriber(103177, 35000), noTariff});
        QFAIL("a subscriber without an amount to pay was exported");
    } catch (const ExportError& e) {
        QCOMPARE(e.message(), QStringLiteral("Не задан тариф абонента, л. счет 100777"));
    }
}

void TestRegisterLayout::progressStepsOncePerSubscriber() {
    QList<QPair<int, int>> steps;
    LayoutOptions o;
    // The callback receives (done, total): (0, 3) before any row, then once after each of the
    // three rows, four calls in all.
    RegisterLayout(o).build({subscriber(1, 100), subscriber(2, 200), subscriber(3, 300)},
                            [&steps](int done, int total) {
                                steps.append({done, total});
                            });
    QCOMPARE(steps, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

void TestRegisterLayout::windows1251Bytes() {
    // Every assigned byte of the code page decodes to a character that encodes back to it.
    QStringDecoder decoder("windows-1251");
    QVERIFY(decoder.isValid());
    // Byte 0 is left out by starting at 1.
    for (int b = 1; b < 256; ++b) {
        // 0x98 is skipped as the byte that the code page assigns no character.
        if (b == 0x98)
            continue;
        const QByteArray byte(1, char(b));
        const QString decoded = decoder.decode(byte);
        QCOMPARE(RegisterExport::encode(decoded), byte);
    }
    // Ё, ж and № map to single bytes, while ";", "1" and CR LF keep their ASCII bytes. The literal
    // is split after "\xB9" so the following "1" is not read as part of the hex escape.
    QCOMPARE(RegisterExport::encode(QStringLiteral("Ёж;№1\r\n")), QByteArray("\xA8\xE6;\xB9"
                                                                             "1\r\n"));
    // A character the code page cannot hold is written as a single "?".
    QCOMPARE(RegisterExport::encode(QStringLiteral("中")), QByteArray("?"));
}

void TestRegisterLayout::lineTemplateFileRoundTrip() {
    QTemporaryDir dir;
    ExportTemplate first = ExportTemplate::defaults();
    // Every line row gets distinct texts, a length of n + 3 and field code n, so a row read back
    // into the wrong place fails a comparison.
    for (int n = 0; n < ExportTemplate::kLineRows; ++n)
        first.lines[size_t(n)] = LineRow{QStringLiteral(" <%1").arg(n), QString::number(n + 3), QString(), n,
                                         QStringLiteral("\""),          QStringLiteral("; ")};
    first.lines[11].rightPadding = QStringLiteral("_");
    first.currencySeparator = QStringLiteral(".");
    // This header text and the currency separator are set only to show that a line-rows write
    // leaves them out of the file.
    first.header[0].text = QStringLiteral("not in a line file");
    settings::IniFile file(dir.filePath(QStringLiteral("bank.sxt")));
    // An existing file keeps the keys it had and gets the page's keys overwritten.
    file.writeString(QStringLiteral("ExportEdits"), QStringLiteral("Edit1"), QStringLiteral("old"));
    file.writeString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("kept"));
    // The file already holds an old Edit1 and an unrelated key. Writing line rows overwrites Edit1
    // and must leave Other/Key alone.
    first.write(file, ExportTemplate::LineRows);

    ExportTemplate second = ExportTemplate::defaults(); // another workstation
    // Reading only line rows into a default template leaves its currency separator and header at
    // their defaults, which read back as ";".
    second.read(settings::IniFile(file.path()), ExportTemplate::LineRows);
    for (int n = 0; n < ExportTemplate::kLineRows; ++n) {
        const LineRow &a = first.lines[size_t(n)], &b = second.lines[size_t(n)];
        QCOMPARE(b.leftSeparator, a.leftSeparator);
        QCOMPARE(b.length, a.length);
        QCOMPARE(b.leftPadding, a.leftPadding);
        QCOMPARE(b.field, a.field);
        QCOMPARE(b.rightPadding, a.rightPadding);
        QCOMPARE(b.rightSeparator, a.rightSeparator);
    }
    QCOMPARE(second.currencySeparator, QStringLiteral(";"));
    QCOMPARE(second.header[0].text, QStringLiteral(";"));
    QCOMPARE(file.readString(QStringLiteral("Other"), QStringLiteral("Key")), QStringLiteral("kept"));
    // The written file must not contain Edit75, the header's Edit25 or CheckBox1: a line-rows
    // write touches only line-row keys.
    QVERIFY(!file.valueExists(QStringLiteral("ExportEdits"), QStringLiteral("Edit75")));
    QVERIFY(!file.valueExists(QStringLiteral("ExportEdits"), QStringLiteral("Edit25")));
    QVERIFY(!file.valueExists(QStringLiteral("ExportCheckBox"), QStringLiteral("CheckBox1")));
    // Texts stand in double quotes in the file.
    QFile raw(file.path());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Edit1 is row 0's left separator and Edit74 row 11's right padding, both in quotes.
    // ComboBox12 is row 11's field code 11, written unquoted. The raw bytes are printed if this
    // fails.
    QVERIFY2(bytes.contains("Edit1=\" <0\"\n") && bytes.contains("Edit74=\"_\"\n") &&
                 bytes.contains("ComboBox12=11\n"),
             bytes.constData());
}

void TestRegisterLayout::headerTemplateMissingKeysGiveDefaults() {
    QTemporaryDir dir;
    settings::IniFile file(dir.filePath(QStringLiteral("bank.zag")));
    // The file holds just one header text, one computed item and one break flag. Every other
    // header key is missing.
    file.writeValues(QStringLiteral("ExportEdits"), {{QStringLiteral("Edit25"), QStringLiteral("Реестр")}},
                     true);
    file.writeInteger(QStringLiteral("ExportComboBox"), QStringLiteral("ComboBox13"), 1);
    file.writeBool(QStringLiteral("ExportCheckBox"), QStringLiteral("CheckBox1"), false);
    ExportTemplate t;
    for (HeaderRow& h : t.header)
        h = HeaderRow{QStringLiteral("x"), 2, false};
    t.lines[0].leftSeparator = QStringLiteral("line part untouched");
    t.read(file, ExportTemplate::HeaderRows);
    QCOMPARE(t.header[0].text, QStringLiteral("Реестр"));
    // ComboBox13 = 1 reads back as HeaderTotal for the first header row, beside Edit25 and
    // CheckBox1.
    QCOMPARE(t.header[0].computed, int(HeaderTotal));
    QCOMPARE(t.header[0].lineBreak, false);
    for (int k = 1; k < ExportTemplate::kHeaderRows; ++k) {
        // Each header row without keys gets the defaults: text ";", no computed item and a line
        // break.
        QCOMPARE(t.header[size_t(k)].text, QStringLiteral(";"));
        QCOMPARE(t.header[size_t(k)].computed, -1);
        QCOMPARE(t.header[size_t(k)].lineBreak, true);
    }
    // A header-rows read must not change line rows.
    QCOMPARE(t.lines[0].leftSeparator, QStringLiteral("line part untouched"));
}

void TestRegisterLayout::settingsKeepTextsExactly() {
    QTemporaryDir dir;
    settings::IniFile ini(dir.filePath(QStringLiteral("dat.ini")));
    ExportTemplate t = ExportTemplate::defaults();
    // Leading blanks, embedded quotes and an empty string must survive writing and reading
    // unchanged.
    t.lines[0].leftSeparator = QStringLiteral("  ");
    t.lines[1].rightSeparator = QStringLiteral("\"q\"");
    t.lines[2].leftSeparator = QString();
    t.header[13].text = QStringLiteral(" ; ");
    t.header[13].lineBreak = false;
    t.header[13].computed = int(HeaderDate);
    t.currencySeparator = QStringLiteral(",");
    // Without a scope, write stores line rows, header rows and the currency separator together,
    // and read restores them all.
    t.write(ini);
    ExportTemplate back;
    back.read(settings::IniFile(ini.path()));
    QCOMPARE(back.lines[0].leftSeparator, QStringLiteral("  "));
    QCOMPARE(back.lines[1].rightSeparator, QStringLiteral("\"q\""));
    QCOMPARE(back.lines[2].leftSeparator, QString());
    // Row 3 was not changed, so its default length text ";" must come back as it was.
    QCOMPARE(back.lines[3].length, QStringLiteral(";"));
    QCOMPARE(back.header[13].text, QStringLiteral(" ; "));
    QCOMPARE(back.header[13].lineBreak, false);
    QCOMPARE(back.header[13].computed, int(HeaderDate));
    QCOMPARE(back.currencySeparator, QStringLiteral(","));
}

void TestRegisterLayout::savingReplacesWholeFileOrNothing() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("реестр.txt"));
    // The second save must replace the first file's contents entirely, leaving only "#NOTE" and
    // its CRLF.
    RegisterExport::save(target, QStringLiteral("первый\r\n"));
    RegisterExport::save(target, QStringLiteral("#NOTE\r\n"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("#NOTE\r\n"));
    f.close();

    const QString unreachable = dir.filePath(QStringLiteral("нет/реестр.txt"));
    try {
        // The folder "нет" was never created, so saving must throw an ExportError whose message
        // begins with the fixed text followed by the target path.
        RegisterExport::save(unreachable, QStringLiteral("x"));
        QFAIL("saving into a missing folder succeeded");
    } catch (const ExportError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Реестр абонентов не сохранен в файл ") + unreachable),
                 qPrintable(e.message()));
    }
    // Hidden files are listed too, so the check shows that neither save nor the failed save leaves
    // any extra file beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("реестр.txt")});
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRegisterLayout)
#include "test_register_layout.moc"
