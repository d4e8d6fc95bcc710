// Scanner entry core: what a scan records, on a test database.
#include "bank/core/scanner_entry.h"
#include "billing/clock.h"
#include "notices/codes/notice_codes.h"
#include "tests/support/test_database.h"

#include <QtTest>

using namespace bank;
using testsupport::Fixture;
using testsupport::TestDatabase;
using namespace testsupport::literals;

// Registers the outcome enum with Qt's meta-type system, so scan_data can use it as a column type
// and QFETCH can read it back.
Q_DECLARE_METATYPE(bank::ScanOutcome::Kind)

class TestScannerEntry : public QObject {
    Q_OBJECT
private slots:
    void scan_data();
    void scan();
    void date_data();
    void date();
    void deskLoop_data();
    void deskLoop();
};

// Every row runs against the same two subscribers that scan() creates: account 100245 with summa
// 120.50, and account 7 with summa 0. The summa column is always read for 100245, so a recorded
// payment on it shows as a rise, e.g. 120.50 + 350.00 = 470.50. A payment on account 7, or no
// payment at all, leaves it at 120.50.
void TestScannerEntry::scan_data() {
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<ScanOutcome::Kind>("kind");
    QTest::addColumn<QString>("payments"); // oplata after the scan
    QTest::addColumn<QString>("summa");    // of account 100245
    using K = ScanOutcome::Kind;
    // An empty expected payments string means no oplata row at all: scan() compares against an
    // empty QString when the query returns no rows.
    const QString none;
    QTest::newRow("10-digit taxpayer number")
        << "5050505050"
        << "50505050501002451000000350" << K::Recorded << "100245 2016-05-31 350.00 Офис"
        << "470.50";
    QTest::newRow("12-digit taxpayer number")
        << "505050505050"
        << "5050505050501002451000000350" << K::Recorded << "100245 2016-05-31 350.00 Офис"
        << "470.50";
    // The text is one digit shorter than the first row's, and the recorded row shows account 7.
    // This is the second subscriber that scan() adds for this case.
    QTest::newRow("account of another width")
        << "5050505050"
        << "505050505071000000020" << K::Recorded << "7 2016-05-31 20.00 Офис"
        << "120.50";
    QTest::newRow("paid ahead: nothing to record")
        << "5050505050"
        << "50505050501002450999999500" << K::NothingToPay << none << "120.50";
    QTest::newRow("nothing to pay") << "5050505050"
                                    << "50505050501002451000000000" << K::NothingToPay << none << "120.50";
    // 2147483648 is one past the largest signed 32-bit value, so it is the smallest amount that no
    // longer fits. The next row checks the widest ten digits.
    QTest::newRow("amount beyond the 32-bit field")
        << "5050505050"
        << "50505050501002452147483648" << K::AmountTooLarge << none << "120.50";
    QTest::newRow("ten nines") << "5050505050"
                               << "50505050501002459999999999" << K::AmountTooLarge << none << "120.50";
    QTest::newRow("letter in the amount") << "5050505050"
                                          << "505050505010024510000003X0" << K::ReadError << none << "120.50";
    // A short text is not refused: it comes back Partial with no message and writes nothing, so
    // the rest of the scan can still arrive.
    QTest::newRow("too short for an account: waits for the rest")
        << "5050505050"
        << "50505050501000000350" << K::Partial << none << "120.50";
    QTest::newRow("account wider than any")
        << "5050505050"
        << "505050505010024501000000350" << K::ReadError << none << "120.50";
    // Two complete scans read as one text are refused whole, and neither payment is recorded.
    QTest::newRow("two scans glued") << "5050505050"
                                     << "505050505010024510000003505050505050100245100000035" << K::ReadError
                                     << none << "120.50";
    QTest::newRow("unknown account") << "5050505050"
                                     << "50505050509999991000000350" << K::UnknownAccount << none << "120.50";
    // PersonalAcc is present but empty. scan() stores no r_shet in korvel.dann, so this QR code
    // passes the payee check, unlike the row whose PersonalAcc is filled.
    const QString qr =
        QStringLiteral("ST00012|Name=ООО ДОМОФОН|PersonalAcc=|PayeeINN=5050505050|PersAcc=100245");
    // Sum is in kopecks: 35050 records 350.50 and raises summa from 120.50 to 471.00.
    QTest::newRow("QR code with kopecks") << "5050505050" << qr + "|Sum=35050|PayerAddress=Г,УЛ,д.1,к.,кв.1"
                                          << K::Recorded << "100245 2016-05-31 350.50 Офис"
                                          << "471.00";
    QTest::newRow("QR code of another payee's taxpayer number")
        << "5050505050"
        << "ST00012|Name=ВОДОКАНАЛ|PayeeINN=7707083893|PersAcc=100245|Sum=35050" << K::ForeignPayee << none
        << "120.50";
    QTest::newRow("QR code of another payee's account")
        << "5050505050"
        << "ST00012|PersonalAcc=40702810000000000001|PayeeINN=5050505050|PersAcc=100245|Sum=35050"
        << K::ForeignPayee << none << "120.50";
    QTest::newRow("QR code without a sum") << "5050505050" << qr << K::NoAmount << none << "120.50";
    // A comma inside Sum makes the whole text unreadable; it is not taken as a decimal separator.
    QTest::newRow("QR code with roubles for kopecks")
        << "5050505050" << qr + "|Sum=350,50" << K::ReadError << none << "120.50";
    QTest::newRow("QR code of an unknown account")
        << "5050505050"
        << "ST00012|PayeeINN=5050505050|PersAcc=999999|Sum=100" << K::UnknownAccount << none << "120.50";
    // Only a 10- or 12-digit requisites number is read against. Here the scan gives NotRead with
    // no message, and nothing is written.
    QTest::newRow("11-digit taxpayer number is never read")
        << "50505050500"
        << "505050505001002451000000350" << K::NotRead << none << "120.50";
}

void TestScannerEntry::scan() {
    QFETCH(QString, inn);
    QFETCH(QString, text);
    QFETCH(ScanOutcome::Kind, kind);
    QFETCH(QString, payments);
    QFETCH(QString, summa);
    TestDatabase db;
    auto session = db.connect();
    Fixture f(*session);
    const Fixture::Place place = f.place();
    Fixture::Subscriber s = Fixture::subscriberIn(place);
    s.account = 100245;
    s.summa = 120.50_rub;
    f.subscriber(s);
    // Reuses the filled record for a second subscriber on account 7, apartment 2, with summa 0. It
    // is the target of the "account of another width" row.
    s.account = 7;
    s.apartment = 2;
    s.summa = 0_rub;
    f.subscriber(s);
    // Clears the requisites so that the only row holds this test row's inn. The scanner reads the
    // text against that number.
    session->exec(QStringLiteral("delete from korvel.dann"));
    session->exec(QStringLiteral("insert into korvel.dann (inn) values (:inn)"),
                  {{QStringLiteral("inn"), inn}});

    // Pins today to 1 June 2016 while this object lives. The 31 May date passed below then lies
    // inside the one-year window that date() checks.
    const billing::Clock::Pin today(QDate(2016, 6, 1));
    const ScanOutcome o = ScannerEntry(*session).scan(text, QDate(2016, 5, 31));
    using K = ScanOutcome::Kind;
    // Recorded, NotRead and Partial come back silent. Every other outcome must carry a message for
    // the operator.
    QCOMPARE(o.message.isEmpty(), kind == K::Recorded || kind == K::NotRead || kind == K::Partial);
    QCOMPARE(o.kind, kind);
    const db::Result r = session->exec(
        QStringLiteral("select id_abonenta || ' ' || data_platega || ' ' || summa_platega || ' ' || prizn "
                       "from korvel.oplata"));
    QCOMPARE(r.rowCount() ? r.text(0, 0) : QString(), payments);
    // At most one payment row: a refused or partial scan writes nothing, and a recorded one writes
    // exactly once.
    QVERIFY(r.rowCount() <= 1);
    QCOMPARE(session->exec(QStringLiteral("select summa from korvel.abonenti where id_abonenta = 100245"))
                 .text(0, 0),
             summa);
}

void TestScannerEntry::date_data() {
    // The date field's date, on 1 June 2016: within a year of today it is recorded.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("message"); // empty: recorded
    QTest::newRow("yesterday") << QDate(2016, 5, 31) << "";
    // Both ends of the window are inclusive: 1 June 2015 and 1 June 2017 are recorded, while 30
    // May 2015 is refused.
    QTest::newRow("a year back") << QDate(2015, 6, 1) << "";
    QTest::newRow("a year ahead") << QDate(2017, 6, 1) << "";
    QTest::newRow("over a year back") << QDate(2015, 5, 30)
                                      << "Дата платежа 30.05.2015 отстоит от сегодняшней (01.06.2016) больше "
                                         "чем на год: платеж не записан";
    QTest::newRow("the taxpayer number's digits as a year")
        << QDate(3444, 11, 26)
        << "Дата платежа 26.11.3444 отстоит от сегодняшней (01.06.2016) больше чем на год: платеж не записан";
    // An invalid QDate gets its own prompt instead of the out-of-range message.
    QTest::newRow("no date") << QDate() << "Введите дату платежа";
}

void TestScannerEntry::date() {
    QFETCH(QDate, date);
    QFETCH(QString, message);
    TestDatabase db;
    auto session = db.connect();
    Fixture f(*session);
    Fixture::Subscriber s = Fixture::subscriberIn(f.place());
    s.account = 100245;
    f.subscriber(s);
    session->exec(QStringLiteral("insert into korvel.dann (inn) values ('5050505050')"));
    const billing::Clock::Pin today(QDate(2016, 6, 1));
    const ScanOutcome o = ScannerEntry(*session).scan(QStringLiteral("50505050501002451000000350"), date);
    // DateRefused comes exactly when a message is expected, and then the count below must be 0.
    QCOMPARE(o.kind, message.isEmpty() ? ScanOutcome::Kind::Recorded : ScanOutcome::Kind::DateRefused);
    QCOMPARE(o.message, message);
    QCOMPARE(session->exec(QStringLiteral("select count(*) from korvel.oplata")).scalar().toLongLong(),
             message.isEmpty() ? 1 : 0);
}

void TestScannerEntry::deskLoop_data() {
    // A notice's amount due with kopecks: the barcode carries it rounded to roubles, the QR code
    // to the kopeck; either scan records what the notice asks and leaves no debt.
    QTest::addColumn<bool>("qr");
    QTest::addColumn<money::Money>("due");
    // Eight rows: four amounts, two whole and two with kopecks, each scanned once as a barcode and
    // once as a QR code.
    for (const bool qr : {false, true})
        for (const money::Money due : {1583.00_rub, 1583.33_rub, 916.50_rub, 916.67_rub})
            QTest::addRow("%s %s", qr ? "QR" : "barcode", qPrintable(due.toString())) << qr << due;
}

void TestScannerEntry::deskLoop() {
    QFETCH(bool, qr);
    QFETCH(money::Money, due);
    TestDatabase db;
    auto session = db.connect();
    Fixture f(*session);
    const Fixture::Place place = f.place(0_rub);
    Fixture::Subscriber s = Fixture::subscriberIn(place);
    s.account = 100245;
    s.dolg = due;
    f.subscriber(s);
    // The requisites carry the settlement account that the QR code names in PersonalAcc. Without
    // it the QR scan would come back ForeignPayee, as in the scan_data row with a filled
    // PersonalAcc.
    session->exec(QStringLiteral("insert into korvel.dann (inn, r_shet) values ('5050505050', "
                                 "'40702810000000000001')"));
    notices::PaymentQrFields fields;
    fields.payeeInn = QStringLiteral("5050505050");
    fields.personalAcc = QStringLiteral("40702810000000000001");
    fields.account = 100245;
    fields.amount = due;
    // The text comes from the notice generators, so this test ties the printed formats to what the
    // scanner reads back.
    const QString text = qr ? notices::paymentQrText(fields)
                            : notices::paymentBarcodeTextForAmount(QStringLiteral("5050505050"), 100245, due);
    // No Pin here: the real today is both the clock and the payment date, so the date check always
    // passes.
    const ScanOutcome o = ScannerEntry(*session).scan(text, billing::Clock::today());
    QCOMPARE(o.kind, ScanOutcome::Kind::Recorded);
    QCOMPARE(o.payment, due);
    // string_agg joins every payment row with a space, so a second row would show as extra text.
    // Only a single row equal to due passes.
    QCOMPARE(session->exec(QStringLiteral("select string_agg(summa_platega::text, ' ') from korvel.oplata"))
                 .text(0, 0),
             due.toFileString());
    // After the scan the debt computed by korvel.charge must be exactly zero. For example, 1583.33
    // due and 1583.33 recorded clears dolg to the kopeck, even when the barcode carried the amount
    // rounded to roubles.
    QCOMPARE(session
                 ->exec(QStringLiteral("select c.debt from korvel.d_abonenta cross join lateral "
                                       "korvel.charge(d_abonenta, 1, false) c where id_abonenta = 100245"))
                 .text(0, 0),
             QStringLiteral("0.00"));
}

QTEST_GUILESS_MAIN(TestScannerEntry)
#include "test_scanner_entry.moc"
