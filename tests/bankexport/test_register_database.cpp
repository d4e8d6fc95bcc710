// The register read from a database: golden files of both layouts through the core and korvelctl export.
#include "bankexport/core/export_error.h"
#include "bankexport/core/register_export.h"
#include "platform/db/session.h"
#include "platform/settings/ini_file.h"
#include "tests/bankexport/register_fixture.h"
#include "tests/support/korvelctl_run.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace bankexport;
using namespace testsupport::literals;

using namespace exporttests;

namespace {

// Rebuilds the template behind the template golden file: defaults overlaid with the line rows of
// lines.sxt and the header rows of header.zag, then "." as currency separator. This matches the
// "--decimal ." the korvelctl rows pass.
ExportTemplate goldenTemplate() {
    ExportTemplate t = ExportTemplate::defaults();
    t.read(settings::IniFile(dataFile(QStringLiteral("lines.sxt"))), ExportTemplate::LineRows);
    t.read(settings::IniFile(dataFile(QStringLiteral("header.zag"))), ExportTemplate::HeaderRows);
    t.currencySeparator = QStringLiteral(".");
    return t;
}

} // namespace

// All functions share one database, filled once in initTestCase. Rows a test adds stay for the
// tests after it, which is why the two that add unexportable subscribers are declared last.
class TestRegisterDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sberbankGolden_data();
    void sberbankGolden();
    void templateGolden();
    void korvelctlWritesGoldenFiles_data();
    void korvelctlWritesGoldenFiles();
    void korvelctlTakesWorkstationDefaults();
    void korvelctlRefusesBadArguments_data();
    void korvelctlRefusesBadArguments();
    void sameBytesInEveryLocale_data();
    void sameBytesInEveryLocale();
    void decimalSeparator_data();
    void decimalSeparator();
    void barcodeNeedsValidInn_data();
    void barcodeNeedsValidInn();
    // These two add subscribers the whole register cannot export: they come last.
    void subscriberWithoutTariffStopsWithoutFile();
    void typedSeparatorsAndBreaksKeepTheLine();

private:
    // Runs korvelctl export on this test's database with LANG and LC_ALL set to locale. It returns
    // the exit status and, when errors is given, the raw standard error. A non-empty program runs
    // a copied binary instead.
    int korvelctl(const QStringList& args, QString* errors = nullptr, const QString& program = QString(),
                  const QString& locale = QStringLiteral("ru_RU.UTF-8"));
    // A template file pair in the test's folder: amounts, one per line, under a header with the
    // date and the total; the line may show the barcode too.
    QStringList amountTemplate(bool barcode = false);

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    // Key of МОСКВА from addGoldenRegister, passed as ExportRequest::city or as --city.
    int m_moscow = 0;
    // Holds every output file for as long as the test object lives.
    QTemporaryDir m_dir;
};

void TestRegisterDatabase::initTestCase() {
    m_db = std::make_unique<testsupport::TestDatabase>();
    m_session = m_db->connect();
    m_moscow = addGoldenRegister(*m_session);
}

void TestRegisterDatabase::sberbankGolden_data() {
    QTest::addColumn<bool>("arrears");
    QTest::addColumn<int>("months");
    QTest::addColumn<bool>("moscowOnly");
    QTest::addColumn<QString>("goldenFile");
    QTest::newRow("whole register, arrears") << true << 1 << false << "sberbank_arrears.txt";
    QTest::newRow("one city") << true << 1 << true << "sberbank_moscow.txt";
    // The advance row charges 3 months; the arrears rows use 1.
    QTest::newRow("advance, 3 months") << false << 3 << false << "sberbank_advance_3.txt";
}

void TestRegisterDatabase::sberbankGolden() {
    QFETCH(bool, arrears);
    QFETCH(int, months);
    QFETCH(bool, moscowOnly);
    QFETCH(QString, goldenFile);
    ExportRequest r;
    r.mode = arrears ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance;
    r.months = months;
    // Leaving city unset exports the whole register.
    if (moscowOnly)
        r.city = m_moscow;
    const QString out = m_dir.filePath(goldenFile);
    // build reads the database and save writes the file. korvelctlWritesGoldenFiles checks the
    // same golden files through the command line.
    RegisterExport::save(out, RegisterExport::build(*m_session, r));
    QCOMPARE(fileBytes(out), golden(goldenFile));
}

void TestRegisterDatabase::templateGolden() {
    ExportRequest r;
    r.layout.layout = Layout::Template;
    r.layout.exportTemplate = goldenTemplate();
    const QString out = m_dir.filePath(QStringLiteral("template.txt"));
    RegisterExport::save(out,
                         RegisterExport::build(*m_session, r)); // the taxpayer number from the requisites
    QCOMPARE(fileBytes(out), golden(QStringLiteral("template_arrears.txt")));
}

int TestRegisterDatabase::korvelctl(const QStringList& args, QString* errors, const QString& program,
                                    const QString& locale) {
    testsupport::KorvelctlOptions options;
    options.environment.insert(QStringLiteral("LANG"), locale);
    options.environment.insert(QStringLiteral("LC_ALL"), locale);
    options.program = program;
    const testsupport::KorvelctlRun r = testsupport::korvelctl(
        QStringList{QStringLiteral("export"), QStringLiteral("--database"), m_db->name()} + args, options);
    if (errors)
        *errors = r.rawErr;
    return r.status;
}

void TestRegisterDatabase::korvelctlWritesGoldenFiles_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("goldenFile");
    QTest::newRow("sber") << QStringList{"--arrears", "--sber"} << "sberbank_arrears.txt";
    QTest::newRow("sber, city") << QStringList{"--city", QString::number(m_moscow), "--arrears", "--sber"}
                                << "sberbank_moscow.txt";
    QTest::newRow("sber, advance") << QStringList{"--months", "3", "--advance", "--sber"}
                                   << "sberbank_advance_3.txt";
    QTest::newRow("template")
        << QStringList{"--arrears", "--lines", dataFile("lines.sxt"), "--header", dataFile("header.zag"),
                       "--decimal", "."}
        << "template_arrears.txt";
}

void TestRegisterDatabase::korvelctlWritesGoldenFiles() {
    QFETCH(QStringList, args);
    QFETCH(QString, goldenFile);
    // The ctl- prefix keeps these outputs apart from those of sberbankGolden. Removing first means
    // a stale file cannot pass the comparison.
    const QString out = m_dir.filePath(QStringLiteral("ctl-") + goldenFile);
    QFile::remove(out);
    QString errors;
    QCOMPARE(korvelctl(args + QStringList{QStringLiteral("--out"), out}, &errors), 0);
    // Any text on standard error fails the row, even with status 0.
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(fileBytes(out), golden(goldenFile));
}

void TestRegisterDatabase::korvelctlTakesWorkstationDefaults() {
    // A workstation charging 3 months in advance keeps that in the dat.ini beside the program.
    QTemporaryDir workstation;
    const QString program = workstation.filePath(QStringLiteral("korvelctl"));
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/korvelctl"), program));
    settings::IniFile ini(workstation.filePath(QStringLiteral("dat.ini")));
    // With no mode or months given, the output must equal the 3-month advance golden file. So
    // ComboBox1 at index 1, together with CheckBox64 false, carries those defaults.
    ini.writeInteger(QStringLiteral("ComboBoxs"), QStringLiteral("ComboBox1"), 1);
    ini.writeBool(QStringLiteral("CheckBoxsnast"), QStringLiteral("CheckBox64"), false);
    const QString out = m_dir.filePath(QStringLiteral("defaults.txt"));
    QCOMPARE(korvelctl({QStringLiteral("--sber"), QStringLiteral("--out"), out}, nullptr, program), 0);
    QCOMPARE(fileBytes(out), golden(QStringLiteral("sberbank_advance_3.txt")));
    // Given options win.
    QCOMPARE(korvelctl({QStringLiteral("--months"), QStringLiteral("1"), QStringLiteral("--arrears"),
                        QStringLiteral("--sber"), QStringLiteral("--out"), out},
                       nullptr, program),
             0);
    QCOMPARE(fileBytes(out), golden(QStringLiteral("sberbank_arrears.txt")));
}

void TestRegisterDatabase::korvelctlRefusesBadArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no layout") << QStringList{"--out", "x.txt"};
    QTest::newRow("no out") << QStringList{"--sber"};
    QTest::newRow("sber and template")
        << QStringList{"--sber", "--lines", "a.sxt", "--header", "b.zag", "--out", "x.txt"};
    QTest::newRow("lines without header") << QStringList{"--lines", "a.sxt", "--out", "x.txt"};
    QTest::newRow("months") << QStringList{"--months", "2", "--sber", "--out", "x.txt"};
    QTest::newRow("both modes") << QStringList{"--advance", "--arrears", "--sber", "--out", "x.txt"};
    // --city takes a city key, as the other rows pass QString::number(m_moscow); a city name is
    // refused.
    QTest::newRow("city") << QStringList{"--city", "Москва", "--sber", "--out", "x.txt"};
}

void TestRegisterDatabase::korvelctlRefusesBadArguments() {
    QFETCH(QStringList, args);
    QString errors;
    // Status 2 marks a refused command line, apart from status 1 for an export that failed.
    QCOMPARE(korvelctl(args, &errors), 2);
    QVERIFY(errors.startsWith(QStringLiteral("korvelctl: ")));
    // x.txt is a relative name, so this checks that no refused row left a file in the working
    // directory.
    QVERIFY(!QFile::exists(QStringLiteral("x.txt")));
}

void TestRegisterDatabase::subscriberWithoutTariffStopsWithoutFile() {
    testsupport::Fixture f(*m_session);
    const int tver = f.city(QStringLiteral("ТВЕРЬ"));
    testsupport::Fixture::Place p = f.place();
    // Moving the new place's street into ТВЕРЬ puts the new subscriber in that city alone, so the
    // Moscow export at the end is unaffected.
    m_session->exec(QStringLiteral("update korvel.street set id_gorod = :c where id_street = :s"),
                    {{QStringLiteral("c"), tver}, {QStringLiteral("s"), p.street}});
    testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(p);
    s.account = 100777;
    f.subscriber(s);
    // The tariff is nulled after creation. The default ExportRequest covers the whole register and
    // so reaches this subscriber.
    m_session->exec(QStringLiteral("update korvel.abonenti set id_tarifa = null where id_abonenta = 100777"));

    ExportRequest r;
    try {
        RegisterExport::build(*m_session, r);
        QFAIL("a subscriber without a tariff was exported");
    } catch (const ExportError& e) {
        QCOMPARE(e.message(), QStringLiteral("Не задан тариф абонента, л. счет 100777"));
    }
    // korvelctl fails with the message and leaves no file, also where one existed.
    const QString out = m_dir.filePath(QStringLiteral("failed.txt"));
    QString errors;
    // Status 1 is a failed export. Standard error holds the same message as the core's
    // ExportError, with the "korvelctl: " prefix and a newline.
    QCOMPARE(korvelctl({QStringLiteral("--sber"), QStringLiteral("--out"), out}, &errors), 1);
    QCOMPARE(errors, QStringLiteral("korvelctl: Не задан тариф абонента, л. счет 100777\n"));
    QVERIFY(!QFile::exists(out));
    // Creates an empty file where the output goes; the failing export must leave it as it was.
    QVERIFY(QFile(out).open(QIODevice::WriteOnly));
    QCOMPARE(korvelctl({QStringLiteral("--city"), QString::number(tver), QStringLiteral("--sber"),
                        QStringLiteral("--out"), out}),
             1);
    QCOMPARE(fileBytes(out), QByteArray());
    // No other file whose name starts with "failed", hidden ones included, is left in the folder,
    // so the failed run left nothing beside the output.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("failed*")}, QDir::Files | QDir::Hidden),
             QStringList{"failed.txt"});
    // A city without the faulty subscriber still exports its whole register.
    QCOMPARE(korvelctl({QStringLiteral("--city"), QString::number(m_moscow), QStringLiteral("--arrears"),
                        QStringLiteral("--sber"), QStringLiteral("--out"), out}),
             0);
    // The same output path, reused after the failures, now holds exactly the Moscow register.
    QCOMPARE(fileBytes(out), golden(QStringLiteral("sberbank_moscow.txt")));
}

QStringList TestRegisterDatabase::amountTemplate(bool barcode) {
    const QString lines =
        m_dir.filePath(barcode ? QStringLiteral("barcode.sxt") : QStringLiteral("amount.sxt"));
    const QString header = m_dir.filePath(QStringLiteral("date.zag"));
    ExportTemplate t = ExportTemplate::defaults();
    // Every line row is blanked first so that only the amount, and the barcode if asked, are
    // printed.
    for (LineRow& r : t.lines)
        r = LineRow{};
    t.lines[0] = LineRow{QString(), QString(), QString(), FieldAmount, QString(), QString()};
    if (barcode)
        t.lines[1] = LineRow{QStringLiteral(";"), QString(), QString(), FieldBarcode, QString(), QString()};
    for (HeaderRow& h : t.header)
        h = HeaderRow{QString(), HeaderNone, false};
    // Header row 0 prints the date and row 1 the total after ";". Both files go to m_dir, and the
    // returned arguments lack --out, which callers add.
    t.header[0] = HeaderRow{QString(), HeaderDate, false};
    t.header[1] = HeaderRow{QStringLiteral(";"), HeaderTotal, false};
    settings::IniFile linesFile(lines), headerFile(header);
    t.write(linesFile, ExportTemplate::LineRows);
    t.write(headerFile, ExportTemplate::HeaderRows);
    return {QStringLiteral("--arrears"), QStringLiteral("--lines"), lines, QStringLiteral("--header"),
            header};
}

void TestRegisterDatabase::sameBytesInEveryLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C.UTF-8";
    QTest::newRow("ru_RU") << "ru_RU.UTF-8";
    QTest::newRow("en_US") << "en_US.UTF-8";
}

void TestRegisterDatabase::sameBytesInEveryLocale() {
    QFETCH(QString, locale);
    const QString out = m_dir.filePath(QStringLiteral("locale.txt"));
    const QStringList sber{QStringLiteral("--arrears"), QStringLiteral("--sber"), QStringLiteral("--out"),
                           out};
    QString errors;
    QCOMPARE(korvelctl(sber, &errors, QString(), locale), 0);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(fileBytes(out), golden(QStringLiteral("sberbank_arrears.txt")));
    // Debts and tariffs keep their comma whatever the template's currency separator.
    const QStringList goldenTemplate{QStringLiteral("--arrears"),
                                     QStringLiteral("--lines"),
                                     dataFile(QStringLiteral("lines.sxt")),
                                     QStringLiteral("--header"),
                                     dataFile(QStringLiteral("header.zag")),
                                     QStringLiteral("--decimal"),
                                     QStringLiteral("."),
                                     QStringLiteral("--out"),
                                     out};
    QCOMPARE(korvelctl(goldenTemplate, nullptr, QString(), locale), 0);
    QCOMPARE(fileBytes(out), golden(QStringLiteral("template_arrears.txt")));
    // Without --decimal amounts keep the comma; the date is day.month.year.
    QCOMPARE(
        korvelctl(amountTemplate() + QStringList{QStringLiteral("--out"), out}, nullptr, QString(), locale),
        0);
    // The header line is today's date, ";" and the total 370,50 (350 + 120.50 − 100). Each
    // following line is one subscriber's amount with a CRLF end.
    QCOMPARE(fileBytes(out), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1() +
                                 ";370,50\r\n-100,00\r\n120,50\r\n350,00\r\n");
}

void TestRegisterDatabase::decimalSeparator_data() {
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("barcode");    // a second field after ";"
    QTest::addColumn<QString>("refusal"); // what the refusal says; empty: written
    QTest::newRow("point") << "." << false << "";
    QTest::newRow("comma") << "," << false << "";
    QTest::newRow("equals") << "=" << false << "";
    QTest::newRow("word") << "руб" << false << "";
    // Without the barcode nothing follows the amount on its line, so ";" is allowed. The row with
    // the barcode refuses it.
    QTest::newRow("semicolon where no field follows") << ";" << false << "";
    // Refused: amounts a bank would misread (these were written before).
    QTest::newRow("nothing: 7250,00 as 725000") << "" << false << "пуст";
    QTest::newRow("minus: -100-00") << "-" << false << "цифру или минус";
    QTest::newRow("a digit") << "0" << false << "цифру или минус";
    QTest::newRow("the fields' own separator") << ";" << true << "уже разделяет поля в строке 2";
    // Refused: padding characters, and characters that make the amount another number.
    QTest::newRow("blank: the padding of fields") << " " << false << "пробел или \"_\"";
    QTest::newRow("tab") << "\t" << false << "пробел или \"_\"";
    QTest::newRow("underscore: the padding of fields") << "_" << false << "пробел или \"_\"";
    QTest::newRow("plus: 370+50") << "+" << false << "\"+\" или \"e\"";
    QTest::newRow("e: 370e50, a number of 51 digits") << "e" << false << "\"+\" или \"e\"";
    QTest::newRow("capital E") << "E" << false << "\"+\" или \"e\"";
}

void TestRegisterDatabase::decimalSeparator() {
    QFETCH(QString, separator);
    QFETCH(bool, barcode);
    QFETCH(QString, refusal);
    const QString out = m_dir.filePath(QStringLiteral("decimal.txt"));
    QFile::remove(out);
    QString errors;
    const int status = korvelctl(amountTemplate(barcode) + QStringList{QStringLiteral("--decimal"), separator,
                                                                       QStringLiteral("--out"), out},
                                 &errors, QString(), QStringLiteral("C.UTF-8"));
    // A refusal means status 2, a message containing the expected words, and no file.
    if (!refusal.isEmpty()) {
        QCOMPARE(status, 2);
        QVERIFY2(errors.contains(refusal), qPrintable(errors));
        QVERIFY(!QFile::exists(out));
        return;
    }
    QCOMPARE(status, 0);
    const QString expected =
        QStringList{";370", "50\r\n-100", "00\r\n120", "50\r\n350", "00\r\n"}.join(separator);
    // mid(10) skips the ten-character dd.MM.yyyy date at the start. encode turns the expected text
    // into the file's byte form.
    QCOMPARE(fileBytes(out).mid(10), RegisterExport::encode(expected));
}

void TestRegisterDatabase::barcodeNeedsValidInn_data() {
    QTest::addColumn<QString>("inn");
    QTest::addColumn<bool>("valid");
    QTest::newRow("10 digits") << "5050505050" << true;
    QTest::newRow("12 digits") << "505050505050" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("9 digits") << "505050505" << false;
    QTest::newRow("11 digits") << "50505050505" << false;
    QTest::newRow("a letter") << "505050505O" << false;
}

void TestRegisterDatabase::barcodeNeedsValidInn() {
    QFETCH(QString, inn);
    QFETCH(bool, valid);
    const auto setInn = [this](const QString& value) {
        m_session->exec(QStringLiteral("update korvel.dann set inn = :inn"),
                        {{QStringLiteral("inn"), value}});
    };
    setInn(inn);
    const QString out = m_dir.filePath(QStringLiteral("barcode.txt"));
    QFile::remove(out);
    QString errors;
    const int code = korvelctl(amountTemplate(true) + QStringList{QStringLiteral("--out"), out}, &errors);
    // The inn is restored before any check, because a failing QCOMPARE returns at once and would
    // leave the bad number for the tests after this one.
    setInn(QStringLiteral("5050505050"));
    if (valid) {
        QCOMPARE(code, 0);
        // For account 100245 with 350 due, the barcode is the inn followed by "1002451000000350".
        // This is the same text the scanner test records as 350.00 on that account.
        QVERIFY(fileBytes(out).contains(";" + inn.toLatin1() + "1002451000000350\r\n"));
    } else {
        // An invalid inn fails the export itself with status 1, not the command line, and leaves
        // no file.
        QCOMPARE(code, 1);
        QCOMPARE(errors, QStringLiteral("korvelctl: ИНН в реквизитах должен содержать 10 или 12 цифр: поле "
                                        "\"Штрих-код\" не может быть выгружено\n"));
        QVERIFY(!QFile::exists(out));
    }
}

void TestRegisterDatabase::typedSeparatorsAndBreaksKeepTheLine() {
    testsupport::Fixture f(*m_session);
    const int city = f.city(QStringLiteral("ТУЛА"));
    testsupport::Fixture::Subscriber s;
    s.entrance = f.entrance(f.street(city, QStringLiteral("МИРА")), 1, 1);
    s.tariff = f.tariff(100_rub);
    s.benefit = f.benefit(0);
    // The name holds a field separator and a CRLF; the Sberbank line must still be one line with
    // exactly three separators.
    s.fio = QStringLiteral("ИВАНОВ;ИВАН\r\nИВАНОВИЧ");
    s.account = 100888;
    f.subscriber(s);
    const QString out = m_dir.filePath(QStringLiteral("typed.txt"));
    QCOMPARE(korvelctl({QStringLiteral("--city"), QString::number(city), QStringLiteral("--arrears"),
                        QStringLiteral("--sber"), QStringLiteral("--out"), out}),
             0);
    const QList<QByteArray> lines = fileBytes(out).split('\n');
    QCOMPARE(lines.size(), 6); // four header lines, the subscriber's, the empty tail
    QCOMPARE(lines[4].count(';'), 3);
    // ";" and the line break each became a single blank: "ИВАНОВ;ИВАН\r\nИВАНОВИЧ" is written as
    // "ИВАНОВ ИВАН ИВАНОВИЧ".
    QVERIFY(lines[4].startsWith(RegisterExport::encode(QStringLiteral("ИВАНОВ ИВАН ИВАНОВИЧ;"))));
}

QTEST_GUILESS_MAIN(TestRegisterDatabase)
#include "test_register_database.moc"
