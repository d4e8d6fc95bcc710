// Scanner entry core: what a scan records, on a test database.
#include "bank/core/scanner_entry.h"
#include "tests/support/test_database.h"

#include <QtTest>

using namespace bank;
using testsupport::Fixture;
using testsupport::TestDatabase;

Q_DECLARE_METATYPE(bank::ScanOutcome::Kind)

class TestScannerEntry : public QObject {
    Q_OBJECT
private slots:
    void scan_data();
    void scan();
};

void TestScannerEntry::scan_data() {
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<ScanOutcome::Kind>("kind");
    QTest::addColumn<QString>("payments"); // oplata after the scan
    QTest::addColumn<QString>("summa");    // of account 100245
    using K = ScanOutcome::Kind;
    const QString none;
    QTest::newRow("10-digit taxpayer number")
        << "5050505050"
        << "50505050501002451000000350" << K::Recorded << "100245 2016-05-31 350.00 Офис"
        << "470.50";
    QTest::newRow("12-digit taxpayer number")
        << "505050505050"
        << "5050505050501002451000000350" << K::Recorded << "100245 2016-05-31 350.00 Офис"
        << "470.50";
    QTest::newRow("account of another width")
        << "5050505050"
        << "505050505071000000020" << K::Recorded << "7 2016-05-31 20.00 Офис"
        << "120.50";
    QTest::newRow("paid ahead: nothing to record")
        << "5050505050"
        << "50505050501002450999999500" << K::ReadError << none << "120.50";
    QTest::newRow("nothing to pay") << "5050505050"
                                    << "50505050501002451000000000" << K::ReadError << none << "120.50";
    QTest::newRow("letter in the amount") << "5050505050"
                                          << "505050505010024510000003X0" << K::ReadError << none << "120.50";
    QTest::newRow("too short for an account") << "5050505050"
                                              << "50505050501000000350" << K::ReadError << none << "120.50";
    QTest::newRow("two scans glued") << "5050505050"
                                     << "505050505010024510000003505050505050100245100000035" << K::ReadError
                                     << none << "120.50";
    QTest::newRow("unknown account") << "5050505050"
                                     << "50505050509999991000000350" << K::UnknownAccount << none << "120.50";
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
    s.summa = 120.50;
    f.subscriber(s);
    s.account = 7;
    s.apartment = 2;
    s.summa = 0;
    f.subscriber(s);
    session->exec(QStringLiteral("delete from korvel.dann"));
    session->exec(QStringLiteral("insert into korvel.dann (inn) values (:inn)"),
                  {{QStringLiteral("inn"), inn}});

    const ScanOutcome o = ScannerEntry(*session).scan(text, QDate(2016, 5, 31));
    QCOMPARE(o.kind, kind);
    const db::Result r = session->exec(
        QStringLiteral("select id_abonenta || ' ' || data_platega || ' ' || summa_platega || ' ' || prizn "
                       "from korvel.oplata"));
    QCOMPARE(r.rowCount() ? r.text(0, 0) : QString(), payments);
    QVERIFY(r.rowCount() <= 1);
    QCOMPARE(session->exec(QStringLiteral("select summa from korvel.abonenti where id_abonenta = 100245"))
                 .text(0, 0),
             summa);
}

QTEST_GUILESS_MAIN(TestScannerEntry)
#include "test_scanner_entry.moc"
