// A subscriber's contract made from the shipped template through headless LibreOffice, read back
// from the stored document; korvelctl contract and its failures.
#include "contracts/core/contract_fields.h"
#include "contracts/core/contract_printer.h"
#include "platform/office/word_processor.h"
#include "tests/platform/office/test_office.h"
#include "tests/support/full_disk.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport::literals;

// Test slots run in declaration order against one database and one office shared through the
// members, so the fixture built in initTestCase and the office ended in cleanupTestCase serve
// every slot.
class TestContract : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fieldsFollowTheRegister();
    void everyPlaceholderOfTheTemplateIsFilled();
    void chosenCompanyFillsTheRequisites();
    void buildingOnlyWhereThereIsOne_data();
    void buildingOnlyWhereThereIsOne();
    void missingSubscriberIsRefusedBeforeTheOffice();
    void korvelctlWritesTheContract();
    void korvelctlEndsTheOfficeItStarted();
    void korvelctlOnAFullDisk();
    void korvelctlFails_data();
    void korvelctlFails();

private:
    // Exports the contract for an account through the test's office to a plain-text file and
    // returns its text, or a string beginning with "failed: " or "no file" that callers check for.
    QString exportedText(qint64 account, int companyId = 0);
    // Runs korvelctl's contract command on the test database with the given arguments and returns
    // its exit status; if output is given, it receives stderr followed by stdout.
    int korvelctl(const QStringList& args, const QProcessEnvironment& env, QString* output = nullptr);

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    office::OfficeOptions m_options;
    QTemporaryDir m_dir;
    // m_account has a letter on its apartment and full passport data; m_plain has neither.
    qint64 m_account = 0, m_plain = 0;
    // Ids of the two companies in korvel.dann; m_firstCompany is the one expected to stand in when
    // a chosen company does not exist.
    int m_firstCompany = 0, m_secondCompany = 0;
    // Path of the shipped contract template, fixed at build time by KORVEL_CONTRACT_TEMPLATE.
    const QString m_template = QStringLiteral(KORVEL_CONTRACT_TEMPLATE);
};

void TestContract::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_options = testsupport::testOfficeOptions();
    m_db = std::make_unique<testsupport::TestDatabase>();
    m_session = m_db->connect();
    testsupport::Fixture f(*m_session);
    const int city = f.city(QStringLiteral("ТВЕРЬ"));
    const int street = f.street(city, QStringLiteral("ЛЕНИНА"));
    // Expected contract text reads "дом 7Б, корпус 2, подъезд 3" for this entrance, so the
    // arguments give house 7, entrance 3, letter Б and building 2.
    const int entrance = f.entrance(street, 7, 3, QStringLiteral("Б"), QStringLiteral("2"));
    const int tariff = f.tariff(250_rub), benefit = f.benefit(0);
    testsupport::Fixture::Subscriber s;
    s.entrance = entrance;
    s.tariff = tariff;
    s.benefit = benefit;
    s.apartment = 12;
    s.apartmentLetter = QStringLiteral("А");
    // An ampersand and "$1" in the name check that filling the template puts the value in as
    // typed.
    s.fio = QStringLiteral("СМИТ & ВЕССОН $1");
    m_account = f.subscriber(s);
    // Passport and phone are written directly in korvel.abonenti; the caret in the issuer is
    // another character that must come through unchanged.
    m_session->exec(
        QStringLiteral("update korvel.abonenti set seriya_pasporta = '28 04', n_pasporta = '123456', "
                       "kem_vidan = 'ОВД ^ЦЕНТР', data_vidachi = '2004-03-09', n_phone = '8-900-1' "
                       "where id_abonenta = :a"),
        {{QStringLiteral("a"), m_account}});
    // The same Subscriber value is reused for the second subscriber: apartment 13 with no letter
    // and no passport update, for the empty-field checks.
    s.apartment = 13;
    s.apartmentLetter.clear();
    s.fio = QStringLiteral("ПРОСТОВ");
    m_plain = f.subscriber(s);
    // One statement serves both companies; only the name is bound, and "returning id" yields each
    // new id through scalar().
    const QString insert = QStringLiteral("insert into korvel.dann (nazvanie, fio, adres, r_shet, k_shet, "
                                          "inn, kpp, bik, bank, tel, ogrn, okpo) values "
                                          "(:n, 'ДИРЕКТОРОВ Д.Д.', 'Г. ТВЕРЬ, УЛ. ЗАВОДСКАЯ, 1', '40702810', "
                                          "'30101810', '6901', '6902', '0428', "
                                          "'ТВЕРСКОЙ БАНК', '55-55-55', '1026900', '0011') returning id");
    m_firstCompany =
        m_session->exec(insert, {{QStringLiteral("n"), QStringLiteral("ООО «ДОМОФОН»")}}).scalar().toInt();
    m_secondCompany =
        m_session->exec(insert, {{QStringLiteral("n"), QStringLiteral("ООО «ВТОРАЯ»")}}).scalar().toInt();
}

void TestContract::cleanupTestCase() {
    testsupport::endTestOffice(m_options);
}

QString TestContract::exportedText(qint64 account, int companyId) {
    // Every call writes to the same file, so it is removed first; otherwise a failed export could
    // leave the previous contract to be read.
    const QString out = m_dir.filePath(QStringLiteral("contract.txt"));
    QFile::remove(out);
    office::WordProcessor wp(m_options);
    const office::OfficeResult r =
        contracts::ContractPrinter(*m_session, wp, m_template).exportTo(account, out, companyId);
    if (!r.ok())
        return QStringLiteral("failed: ") + r.reason;
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("no file");
    // The byte order mark is dropped and whitespace runs folded into single spaces, so phrases
    // that wrap across lines in the document can be matched as one string.
    return QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).simplified();
}

void TestContract::fieldsFollowTheRegister() {
    // Dates in the Russian form whatever the locale the program runs under.
    const QLocale workstation;
    // Reading under the C locale shows that the passport date stays "09.03.2004" whatever the
    // default locale; the workstation locale is restored straight after.
    QLocale::setDefault(QLocale::c());
    const QList<contracts::ContractField> fields = contracts::readContractFields(*m_session, m_account);
    QLocale::setDefault(workstation);
    QStringList placeholders;
    for (const auto& f : fields)
        placeholders << f.first;
    // The fields must come in exactly the order of contractPlaceholders(), which lets the indices
    // used for m_plain below name fixed placeholders.
    QCOMPARE(placeholders, contracts::contractPlaceholders());
    QHash<QString, QString> v;
    for (const auto& f : fields)
        v.insert(f.first, f.second);
    QCOMPARE(v.value(QStringLiteral("#Квартира#")), QStringLiteral("12А"));
    QCOMPARE(v.value(QStringLiteral("#Дом#")), QStringLiteral("7Б"));
    QCOMPARE(v.value(QStringLiteral("#Паспорт дата#")), QStringLiteral("09.03.2004"));
    QCOMPARE(v.value(QStringLiteral("#ООО «Ваша организация»#")), QStringLiteral("ООО «ДОМОФОН»"));
    QCOMPARE(v.value(QStringLiteral("#tel.a#")), QStringLiteral("8-900-1"));
    // Without a passport everything of it is empty, not "NULL" or a null date's text.
    const auto plain = contracts::readContractFields(*m_session, m_plain);
    // Positions 1 and 4 are passport values of the subscriber without a passport; they must be
    // empty strings.
    QCOMPARE(plain.at(1).second, QString());
    QCOMPARE(plain.at(4).second, QString());
    // Position 10 holds the apartment: 13 with no letter appended.
    QCOMPARE(plain.at(10).second, QStringLiteral("13"));
}

// The shipped template carries every placeholder; none is left in the contract, and the values
// stand as typed (an ampersand and "$1" in the name, the apartment's letter).
void TestContract::everyPlaceholderOfTheTemplateIsFilled() {
    QFile dot(m_template);
    QVERIFY(dot.exists());
    const QString text = exportedText(m_account);
    QVERIFY2(!text.startsWith(QLatin1String("failed")), qPrintable(text));
    for (const QString& p : contracts::contractPlaceholders())
        QVERIFY2(!text.contains(p, Qt::CaseInsensitive), qPrintable(p));
    QVERIFY(!text.contains(QLatin1Char('#')));
    QVERIFY(text.contains(QStringLiteral("и СМИТ & ВЕССОН $1, паспорт серия 28 04 № 123456, выдан ОВД ^ЦЕНТР "
                                         "09.03.2004")));
    QVERIFY(
        text.contains(QStringLiteral("г. ТВЕРЬ, ул. ЛЕНИНА, дом 7Б, корпус 2, подъезд 3, квартира 12А.")));
    QVERIFY(text.contains(QStringLiteral("ИНН 6901, КПП 6902")));
    QVERIFY(text.contains(QStringLiteral("Телефон: 8-900-1")));
    // The name appears twice in the contract, and both times unchanged.
    QCOMPARE(text.count(QStringLiteral("СМИТ & ВЕССОН $1")), 2);
}

void TestContract::chosenCompanyFillsTheRequisites() {
    QVERIFY(exportedText(m_account, m_secondCompany).contains(QStringLiteral("Исполнитель: ООО «ВТОРАЯ»")));
    // A company deleted meanwhile: the first one stands in.
    QVERIFY(exportedText(m_account, m_secondCompany + 100)
                .contains(QStringLiteral("Исполнитель: ООО «ДОМОФОН»")));
}

// An entrance without a building, however stored, leaves the building out of the contract with
// its word; one with a building has it in both addresses.
void TestContract::buildingOnlyWhereThereIsOne_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("service"); // the address the service is given for
    QTest::addColumn<QString>("party");   // the subscriber's address under the signatures
    QTest::newRow("NULL") << QVariant() << "дом 7Б, подъезд 3, квартира 12А."
                          << "д. 7Б, кв. 12А";
    QTest::newRow("empty") << QVariant(QString("")) << "дом 7Б, подъезд 3, квартира 12А."
                           << "д. 7Б, кв. 12А";
    QTest::newRow("-") << QVariant(QString("-")) << "дом 7Б, подъезд 3, квартира 12А."
                       << "д. 7Б, кв. 12А";
    QTest::newRow("А") << QVariant(QString("А")) << "дом 7Б, корпус А, подъезд 3, квартира 12А."
                       << "д. 7Б, корп. А, кв. 12А";
}

void TestContract::buildingOnlyWhereThereIsOne() {
    QFETCH(QVariant, stored);
    QFETCH(QString, service);
    QFETCH(QString, party);
    const QString set = QStringLiteral("update korvel.podezd set korpus = :k where id_podezd = "
                                       "(select id_podezd from korvel.abonenti where id_abonenta = :a)");
    // A null QVariant is replaced with a null of QString type so the bound parameter carries a
    // type.
    m_session->exec(
        set, {{QStringLiteral("k"), stored.isNull() ? QVariant(QMetaType::fromType<QString>()) : stored},
              {QStringLiteral("a"), m_account}});
    const QString text = exportedText(m_account);
    // The building is set back to "2" before any check, so a failing row does not leave the
    // changed entrance to later tests.
    m_session->exec(set, {{QStringLiteral("k"), QStringLiteral("2")}, {QStringLiteral("a"), m_account}});
    QVERIFY2(text.contains(service), qPrintable(text));
    QVERIFY2(text.contains(party), qPrintable(text));
    // Only the rows without a building also check that no "корп" abbreviation slipped into either
    // address.
    if (!stored.toString().contains(QStringLiteral("А")))
        QVERIFY2(!text.contains(QStringLiteral("корп")), qPrintable(text));
}

void TestContract::missingSubscriberIsRefusedBeforeTheOffice() {
    office::OfficeOptions nowhere = m_options;
    // The office executable path points at nothing, so the expected exception shows that the
    // subscriber is looked up before any office is started.
    nowhere.soffice = m_dir.filePath(QStringLiteral("no/soffice"));
    office::WordProcessor wp(nowhere);
    QVERIFY_THROWS_EXCEPTION(contracts::NoSuchSubscriber,
                             contracts::ContractPrinter(*m_session, wp, m_template).show(m_account + 1000));
}

int TestContract::korvelctl(const QStringList& args, const QProcessEnvironment& env, QString* output) {
    testsupport::KorvelctlOptions options;
    options.environment = env;
    // 240 seconds allows for korvelctl starting a LibreOffice of its own.
    options.timeoutMs = 240000;
    const testsupport::KorvelctlRun r = testsupport::korvelctl(
        QStringList{QStringLiteral("contract"), QStringLiteral("--database"), m_db->name()} + args, options);
    if (output)
        *output = r.rawErr + r.rawOut;
    return r.status;
}

void TestContract::korvelctlWritesTheContract() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The pipe name makes korvelctl connect to the test's office, and XDG_RUNTIME_DIR keeps its
    // runtime files in the temporary directory.
    env.insert(QStringLiteral("KORVEL_OFFICE_PIPE"), m_options.pipeName);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    // Run as a cron job or a bare shell would: the date still reads the Russian way.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const QString pdf = m_dir.filePath(QStringLiteral("contract.pdf"));
    QString output;
    QCOMPARE(
        korvelctl({QStringLiteral("--account"), QString::number(m_account), QStringLiteral("--out"), pdf},
                  env, &output),
        0);
    QProcess text;
    // The PDF is turned back into text with pdftotext, and its output is folded the same way as in
    // exportedText.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished());
    const QString read = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    QVERIFY2(read.contains(QStringLiteral("квартира 12А")), qPrintable(read));
    QVERIFY(read.contains(QStringLiteral("СМИТ & ВЕССОН $1")));
    QVERIFY2(read.contains(QStringLiteral("09.03.2004")), qPrintable(read));
    QVERIFY(!read.contains(QLatin1Char('#')));
}

// korvelctl contract ends the LibreOffice it had to start; one that was running already (the
// test's own) is left alone.
void TestContract::korvelctlEndsTheOfficeItStarted() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    office::OfficeOptions own = m_options;
    // A pipe name no office listens on forces korvelctl to start one of its own.
    own.pipeName += QStringLiteral("_own");
    env.insert(QStringLiteral("KORVEL_OFFICE_PIPE"), own.pipeName);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    const QString out = m_dir.filePath(QStringLiteral("own.odt"));
    QString output;
    QCOMPARE(
        korvelctl({QStringLiteral("--account"), QString::number(m_account), QStringLiteral("--out"), out},
                  env, &output),
        0);
    QVERIFY(QFile::exists(out));
    // Nothing may be left to kill on that pipe: korvelctl ended the office it started.
    QCOMPARE(testsupport::killTestOffice(own), 0);

    env.insert(QStringLiteral("KORVEL_OFFICE_PIPE"), m_options.pipeName);
    // An export through m_options first makes sure the test's own office is running on its pipe
    // before korvelctl connects to it.
    QVERIFY(office::WordProcessor(m_options).exportDocument(m_template, {}, out).ok());
    QCOMPARE(
        korvelctl({QStringLiteral("--account"), QString::number(m_account), QStringLiteral("--out"), out},
                  env, &output),
        0);
    // The test's office still answers after korvelctl is done, and killing it afterwards finds at
    // least one process.
    QVERIFY(office::WordProcessor(m_options).exportDocument(m_template, {}, out).ok());
    QVERIFY(testsupport::killTestOffice(m_options) > 0);
}

// The office stores the contract, but the operator's disk is full: status 1, the earlier
// contract of that name whole, nothing else left there.
void TestContract::korvelctlOnAFullDisk() {
    QTemporaryDir mountPoint;
    testsupport::FullDisk disk;
    const QString why = disk.mount(mountPoint.path());
    // The test skips, with the helper's reason, when no full filesystem can be mounted.
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    const QString out = mountPoint.filePath(QStringLiteral("contract.pdf"));
    {
        QFile earlier(out);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier contract");
    }
    QVERIFY(disk.fill(QStringLiteral("filler")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVEL_OFFICE_PIPE"), m_options.pipeName);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    QString output;
    QCOMPARE(
        korvelctl({QStringLiteral("--account"), QString::number(m_account), QStringLiteral("--out"), out},
                  env, &output),
        1);
    // The failure message must name the output path.
    QVERIFY2(output.contains(out), qPrintable(output));
    QFile earlier(out);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("the earlier contract"));
    // Hidden entries are listed too, so a partial or temporary file left beside the earlier
    // contract would show up here.
    QCOMPARE(
        QDir(mountPoint.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{QStringLiteral("contract.pdf"), QStringLiteral("filler")}));
}

void TestContract::korvelctlFails_data() {
    QTest::addColumn<bool>("officeMissing");
    QTest::addColumn<bool>("subscriberMissing");
    QTest::addColumn<QString>("message");
    QTest::newRow("no subscriber") << false << true << QStringLiteral("no subscriber with account");
    QTest::newRow("no LibreOffice") << true << false << QStringLiteral("LibreOffice cannot be started");
}

void TestContract::korvelctlFails() {
    QFETCH(bool, officeMissing);
    QFETCH(bool, subscriberMissing);
    QFETCH(QString, message);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With officeMissing, the "_none" suffix leaves no running office to find, and KORVEL_SOFFICE
    // points at no executable, so starting one fails.
    env.insert(QStringLiteral("KORVEL_OFFICE_PIPE"),
               m_options.pipeName + (officeMissing ? QStringLiteral("_none") : QString()));
    if (officeMissing)
        env.insert(QStringLiteral("KORVEL_SOFFICE"), m_dir.filePath(QStringLiteral("no/soffice")));
    const QString out = m_dir.filePath(QStringLiteral("failed.odt"));
    QString output;
    // 1000 past the fixture's account gives an account with no subscriber, as in
    // missingSubscriberIsRefusedBeforeTheOffice.
    const qint64 account = subscriberMissing ? m_account + 1000 : m_account;
    QCOMPARE(korvelctl({QStringLiteral("--account"), QString::number(account), QStringLiteral("--out"), out},
                       env, &output),
             1);
    QVERIFY2(output.contains(message), qPrintable(output));
    // A failed run must leave no output file behind.
    QVERIFY(!QFile::exists(out));
}

// The tests create no widgets, so a GUI-less Qt application runs them.
QTEST_GUILESS_MAIN(TestContract)
#include "test_contract.moc"
