// A notice of a subscriber stored in the database, bound through the data layer and through korvelctl report.
#include "billing/charge_statements.h"
#include "notices/core/notice_functions.h"
#include "platform/db/error.h"
#include "platform/report/report.h"
#include "tests/platform/report/pdf_tools.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport::literals;

namespace {

// The decoder reports each code as its symbology, then the text. This is the worked example from
// the barcode tests: INN 5050505050, account 100245 and 350 roubles, with the offset added.
const QString kBarcode = QStringLiteral("CODE-128:50505050501002451000000350");
// Sum=35000 is one month in advance at the 350 rouble tariff. The address includes к.2, which
// matches only while the entrance has building 2.
const QString kQr = QStringLiteral(
    "QR-Code:ST00012|Name=ООО \"ДОМОФОН-СЕРВИС\"|PersonalAcc=40702810900000000001|BankName=ПАО СБЕРБАНК"
    "|BIC=044525225|CorrespAcc=30101810400000000225|PayeeINN=5050505050|PersAcc=100245|Sum=35000"
    "|PayerAddress=МОСКВА,ЛЕНИНА,д.5Б,к.2,кв.12");

// The templates are looked up beside the test executable, under report/.
QString binPath(const QString& name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

} // namespace

// All slots share one database and session, created in initTestCase. The temporary directory
// holding the PDFs is removed together with the object.
class TestNoticeDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void noticeOfStoredSubscriber_data();
    void noticeOfStoredSubscriber();
    void korvelctlRendersStatements();
    void korvelctlRefusesWhatIsNotOneSelect_data();
    void korvelctlRefusesWhatIsNotOneSelect();

private:
    // Returns korvelctl's exit status and, if asked, its output.
    int runKorvelctl(const QStringList& args, QString* output = nullptr);

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    QTemporaryDir m_dir;
};

// Seeds one subscriber at house 5Б, building 2, entrance 3, apartment 12, with account 100245, a
// 350 tariff and a zero benefit. It then adds one requisites row and one banner. Every slot reuses
// this data, so a slot that changes it must restore it.
void TestNoticeDatabase::initTestCase() {
    m_db = std::make_unique<testsupport::TestDatabase>();
    m_session = m_db->connect();
    testsupport::Fixture f(*m_session);
    const int city = f.city(QStringLiteral("МОСКВА"));
    const int street = f.street(city, QStringLiteral("ЛЕНИНА"));
    const int entrance =
        f.entrance(street, 5, 3, QStringLiteral("Б"), QStringLiteral("2"), f.firm(QStringLiteral("ФИРМА")));
    testsupport::Fixture::Subscriber s;
    s.entrance = entrance;
    s.apartment = 12;
    s.fio = QStringLiteral("ИВАНОВ ИВАН ИВАНОВИЧ");
    s.tariff = f.tariff(350_rub);
    s.benefit = f.benefit(0);
    s.chargeStart = QDate::currentDate(); // nothing charged yet: one month in advance is 350
    s.account = 100245;
    f.subscriber(s);
    // This is the requisites row that frxDBDataset2 reads and that the QR text prints.
    m_session->exec(QStringLiteral("insert into korvel.dann(nazvanie, r_shet, k_shet, bank, bik, inn, tel) "
                                   "values (:n, :r, :k, :b, :bik, :inn, :tel)"),
                    {{"n", "ООО \"ДОМОФОН-СЕРВИС\""},
                     {"r", "40702810900000000001"},
                     {"k", "30101810400000000225"},
                     {"b", "ПАО СБЕРБАНК"},
                     {"bik", "044525225"},
                     {"inn", "5050505050"},
                     {"tel", "8 (495) 123-45-67"}});
    // This is the only banner row. The refusal test relies on the count staying at 1.
    m_session->exec(QStringLiteral("insert into korvel.baner(text_baner) values (:t)"),
                    {{"t", "Оплачивайте вовремя!"}});
}

// The notice's address names the building only where the entrance has one, however "none" is
// stored.
void TestNoticeDatabase::noticeOfStoredSubscriber_data() {
    // An invalid QVariant in the stored column stands for SQL NULL.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("address");
    QTest::newRow("building 2") << QVariant(QStringLiteral("2"))
                                << "Адрес: г. МОСКВА ул. ЛЕНИНА д. 5Б корп. 2 под. 3 кв. 12";
    QTest::newRow("NULL") << QVariant() << "Адрес: г. МОСКВА ул. ЛЕНИНА д. 5Б под. 3 кв. 12";
    QTest::newRow("empty") << QVariant(QStringLiteral(""))
                           << "Адрес: г. МОСКВА ул. ЛЕНИНА д. 5Б под. 3 кв. 12";
    QTest::newRow("-") << QVariant(QStringLiteral("-")) << "Адрес: г. МОСКВА ул. ЛЕНИНА д. 5Б под. 3 кв. 12";
}

void TestNoticeDatabase::noticeOfStoredSubscriber() {
    QFETCH(QVariant, stored);
    QFETCH(QString, address);
    const QString setBuilding = QStringLiteral("update korvel.podezd set korpus = :k");
    // A null QVariant of QString type binds a typed NULL for korpus. The update touches every
    // entrance, of which the fixture makes one.
    m_session->exec(setBuilding,
                    {{QStringLiteral("k"), stored.isValid() ? QVariant(stored.toString())
                                                            : QVariant(QMetaType::fromType<QString>())}});
    report::Report r;
    QVERIFY2(r.load(binPath(QStringLiteral("report/Квитанция.fr3"))), qPrintable(r.errorText()));
    // Dataset 1 is built from the same statement the program uses for all subscribers, in advance
    // mode for one month.
    r.setDataSet(QStringLiteral("frxDBDataset1"), m_session->exec(billing::ChargeStatements::allSubscribers(
                                                      billing::ChargingMode::InAdvance, 1)));
    r.setDataSet(QStringLiteral("frxDBDataset2"),
                 m_session->exec(QStringLiteral("select * from korvel.dann order by id ASC")));
    r.setDataSet(QStringLiteral("frxDBDataset3"),
                 m_session->exec(QStringLiteral("select * from korvel.baner")));
    // Here mesy is set with surrounding quotes, while korvelctl's --var below takes the bare text.
    r.setVariable(QStringLiteral("mesy"), QStringLiteral("'Ноябрь 2016г. '"));
    notices::installNoticeFunctions(r.data());
    // korpus is set back to "2" after the datasets are filled but before export. The rows without
    // a building still expect no корп, which shows the data were read in setDataSet. It also
    // leaves building 2 for the slots that follow.
    m_session->exec(setBuilding, {{QStringLiteral("k"), QStringLiteral("2")}});
    const QString pdf = m_dir.filePath(QStringLiteral("stored.pdf"));
    QVERIFY2(r.exportPdf(pdf), qPrintable(r.errorText()));
    QCOMPARE(pdftools::pageCount(pdf), 1);
    const QString text = pdftools::text(pdf).simplified();
    QVERIFY2(text.contains(address), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Оплачивайте вовремя!")));
    // Only the building-2 row checks the codes, since kQr contains к.2. The other rows instead
    // require that корп appear nowhere.
    if (stored.toString() != QLatin1String("2")) {
        QVERIFY2(!text.contains(QStringLiteral("корп")), qPrintable(text));
        return;
    }
    const QStringList codes = pdftools::decodePage(pdf, 1);
    QVERIFY2(codes.contains(kBarcode), qPrintable(codes.join('\n')));
    QVERIFY2(codes.contains(kQr), qPrintable(codes.join('\n')));
}

// Prefixes the arguments with the report command and the test database's name.
int TestNoticeDatabase::runKorvelctl(const QStringList& args, QString* output) {
    const testsupport::KorvelctlRun r = testsupport::korvelctl(
        QStringList{QStringLiteral("report"), QStringLiteral("--database"), m_db->name()} + args);
    if (output)
        *output = r.output();
    return r.status;
}

// Renders the double template through korvelctl. Dataset 1's statement ends with ";", which must
// still count as a single select. The mesy text must show on the page.
void TestNoticeDatabase::korvelctlRendersStatements() {
    const QString pdf = m_dir.filePath(QStringLiteral("ctl.pdf"));
    QString out;
    const int rc = runKorvelctl(
        {QStringLiteral("--template"), binPath(QStringLiteral("report/двойные/Квитанция.fr3")),
         QStringLiteral("--pdf"), pdf, QStringLiteral("--sql"),
         QStringLiteral("frxDBDataset1=") +
             billing::ChargeStatements::allSubscribers(billing::ChargingMode::InAdvance, 1) +
             QStringLiteral(";"),
         QStringLiteral("--sql"), QStringLiteral("frxDBDataset2=select * from korvel.dann order by id ASC"),
         QStringLiteral("--var"), QStringLiteral("mesy=Ноябрь 2016г. ")},
        &out);
    QVERIFY2(rc == 0, qPrintable(out));
    QVERIFY(pdftools::text(pdf).simplified().contains(QStringLiteral("К оплате за Ноябрь 2016г.")));
    const QStringList codes = pdftools::decodePage(pdf, 1);
    QVERIFY2(codes.contains(kBarcode) && codes.contains(kQr), qPrintable(codes.join('\n')));
}

// Each row must be refused because it is not exactly one plain SELECT. This includes text that
// closes a wrapping parenthesis to append statements, a CTE that deletes, and a bare commit.
void TestNoticeDatabase::korvelctlRefusesWhatIsNotOneSelect_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("delete") << "delete from korvel.baner";
    QTest::newRow("two statements") << "select 1; delete from korvel.baner";
    QTest::newRow("breaking out of the sub-select") << "select 1) x; delete from korvel.baner; select (1";
    QTest::newRow("insert returning rows") << "insert into korvel.baner(text_baner) values ('x') returning *";
    QTest::newRow("data-changing CTE") << "with d as (delete from korvel.baner returning *) select * from d";
    QTest::newRow("ending the transaction") << "commit";
    QTest::newRow("not SQL") << "Квитанция";
}

// A refusal must give exit status 1, name the dataset in the output, write no PDF and leave the
// database unchanged.
void TestNoticeDatabase::korvelctlRefusesWhatIsNotOneSelect() {
    QFETCH(QString, sql);
    const QString pdf = m_dir.filePath(QStringLiteral("refused.pdf"));
    // Removing the file first means the existence check below sees only what this row produced.
    QFile::remove(pdf);
    QString out;
    const int rc = runKorvelctl({QStringLiteral("--template"),
                                 binPath(QStringLiteral("report/Квитанция.fr3")), QStringLiteral("--pdf"),
                                 pdf, QStringLiteral("--sql"), QStringLiteral("frxDBDataset3=") + sql},
                                &out);
    QCOMPARE(rc, 1);
    QVERIFY2(out.contains(QStringLiteral("frxDBDataset3")), qPrintable(out));
    QVERIFY(!QFile::exists(pdf));
    // The count of 1 is the banner inserted in initTestCase, which shows that nothing was deleted
    // or inserted.
    QCOMPARE(m_session->exec(QStringLiteral("select count(*) from korvel.baner")).scalar().toLongLong(), 1);
}

QTEST_MAIN(TestNoticeDatabase)
#include "test_notice_database.moc"
