// The register read from a database: golden files of both layouts through the core and korvelctl export.
#include "export/core/export_error.h"
#include "export/core/register_export.h"
#include "platform/db/session.h"
#include "platform/settings/ini_file.h"
#include "tests/export/register_fixture.h"
#include "tests/support/korvelctl_run.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace bankexport;

using namespace exporttests;

namespace {

// Builds the template layout from the defaults plus the line rows of lines.sxt and the header rows
// of header.zag, with "." as the currency separator. These are the same inputs the "template" row
// of korvelctlWritesGoldenFiles passes as --lines, --header and --decimal, so both paths must give
// template_arrears.txt.
ExportTemplate goldenTemplate() {
    ExportTemplate t = ExportTemplate::defaults();
    t.read(settings::IniFile(dataFile(QStringLiteral("lines.sxt"))), ExportTemplate::LineRows);
    t.read(settings::IniFile(dataFile(QStringLiteral("header.zag"))), ExportTemplate::HeaderRows);
    t.currencySeparator = QStringLiteral(".");
    return t;
}

} // namespace

// Every slot shares the one database, session and golden register that initTestCase sets up, and
// writes its output files into m_dir.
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
    void subscriberWithoutTariffStopsWithoutFile();

private:
    // Runs "korvelctl export --database <test database>" with the given arguments appended; the
    // exit status is returned and the raw standard error is stored only when errors is not null.
    int korvelctl(const QStringList& args, QString* errors = nullptr, const QString& program = QString());

    // Owns the test database; it must outlive m_session, which was opened from it.
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    // City id returned by addGoldenRegister, passed both as ExportRequest::city and as --city.
    int m_moscow = 0;
    // One folder for the whole test case, so files written by earlier steps are still present in
    // later ones.
    QTemporaryDir m_dir;
};

// The order matters: the database must exist before it can be connected to, and the golden
// register needs that session.
void TestRegisterDatabase::initTestCase() {
    m_db = std::make_unique<testsupport::TestDatabase>();
    m_session = m_db->connect();
    m_moscow = addGoldenRegister(*m_session);
}

// Each row sets the charging mode, the month count and whether to restrict to the Moscow city, and
// names the golden file expected for that request.
void TestRegisterDatabase::sberbankGolden_data() {
    QTest::addColumn<bool>("arrears");
    QTest::addColumn<int>("months");
    QTest::addColumn<bool>("moscowOnly");
    QTest::addColumn<QString>("goldenFile");
    QTest::newRow("whole register, arrears") << true << 1 << false << "sberbank_arrears.txt";
    QTest::newRow("one city") << true << 1 << true << "sberbank_moscow.txt";
    QTest::newRow("advance, 3 months") << false << 3 << false << "sberbank_advance_3.txt";
}

void TestRegisterDatabase::sberbankGolden() {
    QFETCH(bool, arrears);
    QFETCH(int, months);
    QFETCH(bool, moscowOnly);
    QFETCH(QString, goldenFile);
    ExportRequest r;
    // true selects InArrears, false selects InAdvance; e.g. the third row gives InAdvance with
    // months 3.
    r.mode = arrears ? model::ChargingMode::InArrears : model::ChargingMode::InAdvance;
    r.months = months;
    // Without a city the whole register is exported.
    if (moscowOnly)
        r.city = m_moscow;
    const QString out = m_dir.filePath(goldenFile);
    // The file written by save must match the golden file byte for byte.
    RegisterExport::save(out, RegisterExport::build(*m_session, r));
    QCOMPARE(fileBytes(out), golden(goldenFile));
}

void TestRegisterDatabase::templateGolden() {
    // Only the layout is set, yet the result must match template_arrears.txt, the file that
    // korvelctl writes when given --arrears.
    ExportRequest r;
    r.layout.layout = Layout::Template;
    r.layout.exportTemplate = goldenTemplate();
    const QString out = m_dir.filePath(QStringLiteral("template.txt"));
    RegisterExport::save(out,
                         RegisterExport::build(*m_session, r)); // the taxpayer number from the requisites
    QCOMPARE(fileBytes(out), golden(QStringLiteral("template_arrears.txt")));
}

int TestRegisterDatabase::korvelctl(const QStringList& args, QString* errors, const QString& program) {
    testsupport::KorvelctlOptions options;
    // Fixed locale, so the tool's messages come out in Russian, as
    // subscriberWithoutTariffStopsWithoutFile expects.
    options.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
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
    // Uses m_moscow, which is filled in because initTestCase runs before this data function.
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
    // The "ctl-" prefix keeps these files apart from those written by sberbankGolden. Removing the
    // file first stops a stale file from passing the comparison.
    const QString out = m_dir.filePath(QStringLiteral("ctl-") + goldenFile);
    QFile::remove(out);
    QString errors;
    QCOMPARE(korvelctl(args + QStringList{QStringLiteral("--out"), out}, &errors), 0);
    // A successful run must print nothing on standard error.
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(fileBytes(out), golden(goldenFile));
}

// Uses a copy of the binary in its own folder so that the dat.ini written beside it is the one
// read. With only --sber given, the two stored values must produce the "advance, 3 months" output.
void TestRegisterDatabase::korvelctlTakesWorkstationDefaults() {
    // A workstation charging 3 months in advance keeps that in the dat.ini beside the program.
    QTemporaryDir workstation;
    const QString program = workstation.filePath(QStringLiteral("korvelctl"));
    // The korvelctl binary is expected in the same folder as this test binary.
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/korvelctl"), program));
    settings::IniFile ini(workstation.filePath(QStringLiteral("dat.ini")));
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
    // The same output file is overwritten, now matching the arrears file, so the explicit
    // arguments take precedence over dat.ini.
    QCOMPARE(fileBytes(out), golden(QStringLiteral("sberbank_arrears.txt")));
}

// Each row must be refused as a usage error.
void TestRegisterDatabase::korvelctlRefusesBadArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no layout") << QStringList{"--out", "x.txt"};
    QTest::newRow("no out") << QStringList{"--sber"};
    QTest::newRow("sber and template")
        << QStringList{"--sber", "--lines", "a.sxt", "--header", "b.zag", "--out", "x.txt"};
    QTest::newRow("lines without header") << QStringList{"--lines", "a.sxt", "--out", "x.txt"};
    QTest::newRow("months") << QStringList{"--months", "2", "--sber", "--out", "x.txt"};
    QTest::newRow("both modes") << QStringList{"--advance", "--arrears", "--sber", "--out", "x.txt"};
    // The city is given as a name rather than a number.
    QTest::newRow("city") << QStringList{"--city", "Москва", "--sber", "--out", "x.txt"};
}

void TestRegisterDatabase::korvelctlRefusesBadArguments() {
    QFETCH(QStringList, args);
    QString errors;
    // Status 2 marks a refused command line. The check for x.txt is made relative to the current
    // directory, which is where the refused rows point --out.
    QCOMPARE(korvelctl(args, &errors), 2);
    QVERIFY(errors.startsWith(QStringLiteral("korvelctl: ")));
    QVERIFY(!QFile::exists(QStringLiteral("x.txt")));
}

void TestRegisterDatabase::subscriberWithoutTariffStopsWithoutFile() {
    testsupport::Fixture f(*m_session);
    const int tver = f.city(QStringLiteral("ТВЕРЬ"));
    testsupport::Fixture::Place p = f.place();
    // Moves the fixture's street into Tver, so the faulty subscriber lies outside the Moscow city.
    m_session->exec(QStringLiteral("update korvel.street set id_gorod = :c where id_street = :s"),
                    {{QStringLiteral("c"), tver}, {QStringLiteral("s"), p.street}});
    testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(p);
    s.account = 100777;
    f.subscriber(s);
    // The tariff is cleared after the subscriber is created.
    m_session->exec(QStringLiteral("update korvel.abonenti set id_tarifa = null where id_abonenta = 100777"));

    ExportRequest r;
    try {
        // A default request covers the whole register, so it reaches account 100777.
        RegisterExport::build(*m_session, r);
        QFAIL("a subscriber without a tariff was exported");
    } catch (const ExportError& e) {
        QCOMPARE(e.message(), QStringLiteral("Не задан тариф абонента, л. счет 100777"));
    }
    // korvelctl fails with the message and leaves no file, also where one existed.
    const QString out = m_dir.filePath(QStringLiteral("failed.txt"));
    QString errors;
    // Status 1 marks an export that failed, unlike status 2 for bad arguments.
    QCOMPARE(korvelctl({QStringLiteral("--sber"), QStringLiteral("--out"), out}, &errors), 1);
    QCOMPARE(errors, QStringLiteral("korvelctl: Не задан тариф абонента, л. счет 100777\n"));
    QVERIFY(!QFile::exists(out));
    // Creates an empty file here to check that a failed export leaves an existing file as it was.
    QVERIFY(QFile(out).open(QIODevice::WriteOnly));
    QCOMPARE(korvelctl({QStringLiteral("--city"), QString::number(tver), QStringLiteral("--sber"),
                        QStringLiteral("--out"), out}),
             1);
    QCOMPARE(fileBytes(out), QByteArray());
    // Hidden files are listed too, so any other "failed*" file left beside the output would show
    // up here.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("failed*")}, QDir::Files | QDir::Hidden),
             QStringList{"failed.txt"});
    // A city without the faulty subscriber still exports its whole register.
    QCOMPARE(korvelctl({QStringLiteral("--city"), QString::number(m_moscow), QStringLiteral("--arrears"),
                        QStringLiteral("--sber"), QStringLiteral("--out"), out}),
             0);
    QCOMPARE(fileBytes(out), golden(QStringLiteral("sberbank_moscow.txt")));
}

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestRegisterDatabase)
#include "test_register_database.moc"
