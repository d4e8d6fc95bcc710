// The desk's decisions over scans and typed payments, on a test database: what a scan reads,
// the questions it asks, a notice paid once across workstations, a lost answer to COMMIT, and a
// random cashier's day checked against a small model with the money counted in SQL.
#include "billing/clock.h"
#include "notices/codes/notice_codes.h"
#include "payments/core/payment_desk.h"
#include "payments/core/payment_recorder.h"
#include "tests/support/cashier_model.h"
#include "tests/support/commit_cutter.h"
#include "tests/support/lock_waits.h"
#include "tests/support/test_database.h"

#include <QRandomGenerator>
#include <QtTest>
#include <thread>

using money::Money;
using payments::DeskAnswer;
using payments::DeskResult;
using payments::PaymentDesk;
using testsupport::Fixture;
using testsupport::TestDatabase;
using namespace testsupport::literals;

namespace {

const QString kInn = QStringLiteral("5050505050");
const QString kPersonalAcc = QStringLiteral("40702810000000000001");

// The QR code a notice of this system carries.
QString qrOf(qint64 account, Money amount, const QString& inn = kInn) {
    notices::PaymentQrFields f;
    f.name = QStringLiteral("ООО ДОМОФОН");
    f.payeeInn = inn;
    f.personalAcc = kPersonalAcc;
    f.bankName = QStringLiteral("БАНК");
    f.bic = QStringLiteral("044525225");
    f.correspAcc = QStringLiteral("30101810400000000225");
    f.account = account;
    f.amount = amount;
    f.city = QStringLiteral("Г");
    f.street = QStringLiteral("УЛ");
    f.house = QStringLiteral("1");
    f.apartment = QStringLiteral("1");
    return notices::paymentQrText(f);
}

QString barcodeOf(qint64 account, Money amount) {
    return notices::paymentBarcodeTextForAmount(kInn, account, amount);
}

Money sqlMoney(db::Session& s, const QString& sql) {
    return *Money::parse(s.exec(sql).scalar().toString());
}

// The subscriber most cases scan: account 100245 in an entrance of no fee, owing `due`; and the
// requisites' taxpayer number, with the payee's account where a case reads QR codes.
void addDebtorAndPayee(Fixture& f, db::Session& session, Money due, bool payeeAccount) {
    Fixture::Subscriber debtor = Fixture::subscriberIn(f.place(0_rub));
    debtor.account = 100245;
    debtor.dolg = due;
    f.subscriber(debtor);
    if (payeeAccount)
        session.exec(QStringLiteral("insert into korvel.dann (inn, r_shet) values (:inn, :acc)"),
                     {{QStringLiteral("inn"), kInn}, {QStringLiteral("acc"), kPersonalAcc}});
    else
        session.exec(QStringLiteral("insert into korvel.dann (inn) values (:inn)"),
                     {{QStringLiteral("inn"), kInn}});
}

// Answers every question of the desk with `yes` and records; the result, or an empty one (kind
// Refused, no text) when a question was answered no.
DeskResult takeScan(PaymentDesk& desk, const QString& text, const QDate& date, bool yes,
                    QList<DeskAnswer::Question>* asked = nullptr) {
    DeskAnswer::Confirmed confirmed = 0;
    DeskAnswer a = desk.scan(text, date, QString());
    for (;;) {
        if (a.kind == DeskAnswer::Kind::Refuse) {
            DeskResult r;
            r.text = a.text;
            return r;
        }
        if (a.kind == DeskAnswer::Kind::Ask) {
            if (asked)
                *asked << a.question;
            if (!yes)
                return DeskResult();
            confirmed |= a.question;
            a = desk.scan(text, date, QString(), confirmed);
            continue;
        }
        DeskResult r = desk.record(a);
        if (r.kind != DeskResult::Kind::Ask)
            return r;
        a = r.question;
    }
}

} // namespace

class TestDeskDecisions : public QObject {
    Q_OBJECT
private slots:
    void scan_data();
    void scan();
    void date_data();
    void date();
    void deskLoop_data();
    void deskLoop();
    void questions_data();
    void questions();
    void twoWorkstationsAtOnce();
    void lostCommit();
    void typedForm();
    void deletedPayment();
    void cashierDay_data();
    void cashierDay();
};

void TestDeskDecisions::scan_data() {
    // What a scan reads, its questions of amounts confirmed: a payment recorded, or a refusal at
    // once with nothing kept.
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");  // empty: recorded
    QTest::addColumn<QString>("payments"); // oplata after the scan
    QTest::addColumn<QString>("summa");    // of account 100245
    const QString none;
    QTest::newRow("10-digit taxpayer number")
        << "5050505050"
        << "50505050501002451000000350" << none << "100245 2016-05-31 350.00 Офис"
        << "470.50";
    QTest::newRow("12-digit taxpayer number")
        << "505050505050"
        << "5050505050501002451000000350" << none << "100245 2016-05-31 350.00 Офис"
        << "470.50";
    QTest::newRow("account of another width") << "5050505050"
                                              << "505050505071000000020" << none << "7 2016-05-31 20.00 Офис"
                                              << "120.50";
    QTest::newRow("paid ahead: nothing to record")
        << "5050505050"
        << "50505050501002450999999500" << PaymentDesk::nothingToPayText(-500) << none << "120.50";
    QTest::newRow("nothing to pay") << "5050505050"
                                    << "50505050501002451000000000" << PaymentDesk::nothingToPayText(0)
                                    << none << "120.50";
    QTest::newRow("amount beyond the 32-bit field")
        << "5050505050"
        << "50505050501002452147483648" << PaymentDesk::amountTooLargeText("2147483648") << none << "120.50";
    QTest::newRow("letter in the amount")
        << "5050505050"
        << "505050505010024510000003X0" << PaymentDesk::readErrorText() << none << "120.50";
    QTest::newRow("cut barcode refused at once")
        << "5050505050"
        << "50505050501000000350" << PaymentDesk::readErrorText() << none << "120.50";
    QTest::newRow("cut barcode that still has an account's width")
        << "5050505050"
        << "5050505050100245100000035" << PaymentDesk::amountTooLargeText("5100000035") << none << "120.50";
    QTest::newRow("account wider than any")
        << "5050505050"
        << "505050505010024501000000350" << PaymentDesk::readErrorText() << none << "120.50";
    QTest::newRow("two scans glued") << "5050505050"
                                     << "505050505010024510000003505050505050100245100000035"
                                     << PaymentDesk::readErrorText() << none << "120.50";
    QTest::newRow("unknown account") << "5050505050"
                                     << "50505050509999991000000350" << PaymentDesk::unknownAccountText()
                                     << none << "120.50";
    QTest::newRow("11-digit taxpayer number reads no barcode")
        << "50505050500"
        << "505050505001002451000000350" << PaymentDesk::noTaxpayerNumberText() << none << "120.50";
    QTest::newRow("no taxpayer number")
        << ""
        << "50505050501002451000000350" << PaymentDesk::noTaxpayerNumberText() << none << "120.50";
    const QString qr = qrOf(100245, 350.50_rub);
    QTest::newRow("QR code with kopecks") << "5050505050" << qr << none << "100245 2016-05-31 350.50 Офис"
                                          << "471.00";
    QTest::newRow("QR code cut after its sum")
        << "5050505050" << qr.left(qr.indexOf("Sum=") + 7) << PaymentDesk::qrCutText() << none << "120.50";
    QTest::newRow("QR code without its payer's address")
        << "5050505050" << qr.left(qr.indexOf("|PayerAddress")) << PaymentDesk::qrCutText() << none
        << "120.50";
    QTest::newRow("QR code of another payee's taxpayer number")
        << "5050505050" << qrOf(100245, 350.50_rub, "7707083893")
        << PaymentDesk::foreignPayeeText("7707083893", kPersonalAcc) << none << "120.50";
    QTest::newRow("QR code of another payee's account")
        << "5050505050" << QString(qr).replace(kPersonalAcc, "40702810000000000009")
        << PaymentDesk::foreignPayeeText("5050505050", "40702810000000000009") << none << "120.50";
    QTest::newRow("QR code without a sum")
        << "5050505050" << qrOf(100245, 0_rub) << PaymentDesk::noAmountText(100245) << none << "120.50";
    QTest::newRow("QR code with roubles for kopecks")
        << "5050505050" << QString(qr).replace("Sum=35050", "Sum=350,50") << PaymentDesk::qrReadErrorText()
        << none << "120.50";
    QTest::newRow("QR code of an unknown account")
        << "5050505050" << qrOf(999999, 1_rub) << PaymentDesk::unknownAccountText() << none << "120.50";
}

void TestDeskDecisions::scan() {
    QFETCH(QString, inn);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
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
    s.account = 7;
    s.apartment = 2;
    s.summa = 0_rub;
    f.subscriber(s);
    session->exec(QStringLiteral("delete from korvel.dann"));
    session->exec(QStringLiteral("insert into korvel.dann (inn, r_shet) values (:inn, :acc)"),
                  {{QStringLiteral("inn"), inn}, {QStringLiteral("acc"), kPersonalAcc}});

    const billing::Clock::Pin today(QDate(2016, 6, 1));
    PaymentDesk desk(*session, billing::ChargingMode::InAdvance, 1, 12);
    const DeskAnswer a =
        desk.scan(text, QDate(2016, 5, 31), QString(), DeskAnswer::QrSum | DeskAnswer::Large);
    QCOMPARE(a.text, refusal);
    QCOMPARE(a.kind, refusal.isEmpty() ? DeskAnswer::Kind::Record : DeskAnswer::Kind::Refuse);
    if (a.kind == DeskAnswer::Kind::Record)
        QCOMPARE(desk.record(a).kind, DeskResult::Kind::Recorded);
    const db::Result r = session->exec(
        QStringLiteral("select id_abonenta || ' ' || data_platega || ' ' || summa_platega || ' ' || prizn "
                       "from korvel.oplata"));
    QCOMPARE(r.rowCount() ? r.text(0, 0) : QString(), payments);
    QVERIFY(r.rowCount() <= 1);
    QCOMPARE(session->exec(QStringLiteral("select summa from korvel.abonenti where id_abonenta = 100245"))
                 .text(0, 0),
             summa);
    // A recorded scan's key is its notice, kept with the payment.
    QCOMPARE(session->exec(QStringLiteral("select count(*) from korvel.payment_keys where key = notice"))
                 .scalar()
                 .toInt(),
             r.rowCount());
}

void TestDeskDecisions::date_data() {
    // The date field's date, on 1 June 2016: within a year of today it is recorded.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("message"); // empty: recorded
    QTest::newRow("yesterday") << QDate(2016, 5, 31) << "";
    QTest::newRow("a year ahead") << QDate(2017, 6, 1) << "";
    QTest::newRow("over a year back") << QDate(2015, 5, 30)
                                      << "Дата платежа 30.05.2015 отстоит от сегодняшней (01.06.2016) больше "
                                         "чем на год: платеж не записан";
    QTest::newRow("no date") << QDate() << "Введите дату платежа";
}

void TestDeskDecisions::date() {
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
    PaymentDesk desk(*session, billing::ChargingMode::InAdvance, 1, 0);
    const DeskResult r = takeScan(desk, QStringLiteral("50505050501002451000000350"), date, true);
    QCOMPARE(r.text, message);
    QCOMPARE(r.kind, message.isEmpty() ? DeskResult::Kind::Recorded : DeskResult::Kind::Refused);
    QCOMPARE(session->exec(QStringLiteral("select count(*) from korvel.oplata")).scalar().toLongLong(),
             message.isEmpty() ? 1 : 0);
}

void TestDeskDecisions::deskLoop_data() {
    // A notice's amount due with kopecks: the barcode carries it rounded to roubles, the QR code
    // to the kopeck; either scan records what the notice asks and leaves no debt, and the other
    // code of the same notice, scanned next, asks instead of taking the barcode's roubles again.
    QTest::addColumn<bool>("qr");
    QTest::addColumn<money::Money>("due");
    for (const bool qr : {false, true})
        for (const money::Money due : {1583.00_rub, 1583.33_rub, 916.50_rub, 916.67_rub, 1234.56_rub})
            QTest::addRow("%s %s", qr ? "QR" : "barcode", qPrintable(due.toString())) << qr << due;
}

void TestDeskDecisions::deskLoop() {
    QFETCH(bool, qr);
    QFETCH(money::Money, due);
    TestDatabase db;
    auto session = db.connect();
    Fixture f(*session);
    addDebtorAndPayee(f, *session, due, true);
    const QString text = qr ? qrOf(100245, due) : barcodeOf(100245, due);
    const QString other = qr ? barcodeOf(100245, due) : qrOf(100245, due);
    PaymentDesk desk(*session, billing::ChargingMode::InAdvance, 1, 12);
    const DeskAnswer a = desk.scan(text, billing::Clock::today(), QString());
    QCOMPARE(a.kind, DeskAnswer::Kind::Record);
    QCOMPARE(a.amount, due);
    QCOMPARE(desk.record(a).kind, DeskResult::Kind::Recorded);
    for (const QString& again : {text, other}) {
        const DeskAnswer b = desk.scan(again, billing::Clock::today(), QString());
        QCOMPARE(b.kind, DeskAnswer::Kind::Ask);
        QCOMPARE(b.question, DeskAnswer::Repeat);
        QVERIFY2(b.text.startsWith(QStringLiteral("Извещение уже оплачено: л. счет 100245")),
                 qPrintable(b.text));
    }
    QCOMPARE(session->exec(QStringLiteral("select string_agg(summa_platega::text, ' ') from korvel.oplata"))
                 .text(0, 0),
             due.toFileString());
    QCOMPARE(session
                 ->exec(QStringLiteral("select c.debt from korvel.d_abonenta cross join lateral "
                                       "korvel.charge(d_abonenta, 1, false) c where id_abonenta = 100245"))
                 .text(0, 0),
             QStringLiteral("0.00"));
}

void TestDeskDecisions::questions_data() {
    // The questions a scan asks, in their order, each answered yes until the payment is recorded
    // (subscriber 100245 owes 1 000,00 with no fee; the ceiling is that debt and 12 months' fee,
    // never below 5 000,00). "paid": a payment of the same notice before, this month.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("whole debt by barcode")
        << barcodeOf(100245, 1000_rub) << false << QList<int>{} << "1000.00";
    QTest::newRow("QR sum below the debt")
        << qrOf(100245, 400_rub) << false << QList<int>{DeskAnswer::QrSum} << "400.00";
    QTest::newRow("QR code of 15 000,00")
        << qrOf(100245, 15000_rub) << false << QList<int>{DeskAnswer::QrSum, DeskAnswer::Large} << "15000.00";
    QTest::newRow("barcode of 900 000,00")
        << barcodeOf(100245, 900000_rub) << false << QList<int>{DeskAnswer::Large} << "900000.00";
    QTest::newRow("notice paid before")
        << barcodeOf(100245, 1000_rub) << true << QList<int>{DeskAnswer::Repeat} << "1000.00";
    QTest::newRow("notice paid before, by its QR code")
        << qrOf(100245, 1000_rub) << true << QList<int>{DeskAnswer::Repeat, DeskAnswer::QrSum} << "1000.00";
}

void TestDeskDecisions::questions() {
    QFETCH(QString, text);
    QFETCH(bool, paid);
    QFETCH(QList<int>, asked);
    QFETCH(QString, recorded);
    TestDatabase db;
    auto session = db.connect();
    Fixture f(*session);
    addDebtorAndPayee(f, *session, 1000_rub, true);
    const QDate today = billing::Clock::today();
    PaymentDesk desk(*session, billing::ChargingMode::InAdvance, 1, 12);
    if (paid)
        QCOMPARE(takeScan(desk, barcodeOf(100245, 1000_rub), today, false).kind, DeskResult::Kind::Recorded);
    const Money before = sqlMoney(*session, QStringLiteral("select summa::text from korvel.abonenti"));

    // Answered no, each question leaves the register as it was.
    QList<DeskAnswer::Question> questions;
    QCOMPARE(takeScan(desk, text, today, false, &questions).text, QString());
    QCOMPARE(questions.isEmpty(), asked.isEmpty());
    QCOMPARE(sqlMoney(*session, QStringLiteral("select summa::text from korvel.abonenti")),
             asked.isEmpty() ? before + *Money::parse(recorded) : before);
    if (asked.isEmpty())
        return;
    questions.clear();
    const DeskResult r = takeScan(desk, text, today, true, &questions);
    QCOMPARE(r.kind, DeskResult::Kind::Recorded);
    QList<int> got;
    for (auto q : questions)
        got << q;
    QCOMPARE(got, asked);
    QCOMPARE(session
                 ->exec(QStringLiteral("select summa_platega::text from korvel.oplata where oplata_id = :id"),
                        {{QStringLiteral("id"), r.paymentId}})
                 .scalar()
                 .toString(),
             recorded);
    QCOMPARE(sqlMoney(*session, QStringLiteral("select summa::text from korvel.abonenti")),
             before + *Money::parse(recorded));
    // A repeat the cashier confirmed has a key of its own and names the notice it paid again.
    if (paid)
        QCOMPARE(session
                     ->exec(QStringLiteral("select count(distinct key) || ' ' || count(distinct notice) from "
                                           "korvel.payment_keys"))
                     .scalar()
                     .toString(),
                 QStringLiteral("2 1"));
}

void TestDeskDecisions::twoWorkstationsAtOnce() {
    // Two cashiers scan the same notice at the same moment: the first one's payment is still
    // being committed when the second one's is written. One payment, and one question.
    TestDatabase db;
    auto first = db.connect();
    auto second = db.connect();
    auto observer = db.connect();
    Fixture f(*first);
    addDebtorAndPayee(f, *first, 916.67_rub, false);
    const QString text = barcodeOf(100245, 916.67_rub);
    const QDate today = billing::Clock::today();

    PaymentDesk desk1(*first, billing::ChargingMode::InAdvance, 1, 12);
    PaymentDesk desk2(*second, billing::ChargingMode::InAdvance, 1, 12);
    DeskResult secondResult;
    std::optional<db::Transaction> open(std::in_place, *first);
    const DeskAnswer a = desk1.scan(text, today, QString());
    QCOMPARE(a.kind, DeskAnswer::Kind::Record);
    QCOMPARE(desk1.record(a).kind, DeskResult::Kind::Recorded);
    // The second desk decides before the first one commits, then waits for the subscriber's row.
    const DeskAnswer b = desk2.scan(text, today, QString());
    QCOMPARE(b.kind, DeskAnswer::Kind::Record);
    std::thread cashier([&] { secondResult = desk2.record(b); });
    const bool waited = testsupport::sessionsWaitForLock(*observer);
    open->commit();
    open.reset();
    cashier.join();
    QVERIFY(waited);
    QCOMPARE(secondResult.kind, DeskResult::Kind::Ask);
    QCOMPARE(secondResult.question.question, DeskAnswer::Repeat);
    QVERIFY2(secondResult.question.text.startsWith(QStringLiteral("Извещение уже оплачено")),
             qPrintable(secondResult.question.text));
    QCOMPARE(observer->exec(QStringLiteral("select count(*) || ' ' || sum(summa_platega) from korvel.oplata"))
                 .scalar()
                 .toString(),
             QStringLiteral("1 916.67"));
    QCOMPARE(sqlMoney(*observer, QStringLiteral("select summa::text from korvel.abonenti")), 916.67_rub);
}

void TestDeskDecisions::lostCommit() {
    // The answer to COMMIT is lost: the desk looks the key up once reconnected and says which.
    TestDatabase db;
    auto setup = db.connect();
    Fixture f(*setup);
    addDebtorAndPayee(f, *setup, 350_rub, true);
    testsupport::CommitCutter cutter(setup->connectedSettings());
    db::Session relayed(cutter.settings());
    relayed.open();
    PaymentDesk desk(relayed, billing::ChargingMode::InAdvance, 1, 12);
    const QDate today = billing::Clock::today();
    const DeskAnswer a = desk.scan(barcodeOf(100245, 350_rub), today, QString());
    cutter.cutNextCommit();
    const DeskResult r = desk.record(a);
    QVERIFY(cutter.cut());
    QCOMPARE(r.kind, DeskResult::Kind::Recorded);
    QCOMPARE(r.text, PaymentDesk::recordedAfterDoubtText(r.paymentId));
    QCOMPARE(setup->exec(QStringLiteral("select oplata_id from korvel.oplata")).scalar().toLongLong(),
             r.paymentId);
    // The same notice again is a question, on this desk and on a fresh one.
    QCOMPARE(desk.scan(barcodeOf(100245, 350_rub), today, QString()).question, DeskAnswer::Repeat);
    PaymentDesk other(*setup, billing::ChargingMode::InAdvance, 1, 12);
    QCOMPARE(other.scan(qrOf(100245, 350_rub), today, QString()).question, DeskAnswer::Repeat);
}

void TestDeskDecisions::typedForm() {
    // A typed payment's key is its form's: sent again (after a lost answer) it asks; a payment
    // typed anew with a new key is another payment.
    TestDatabase db;
    auto session = db.connect();
    Fixture f(*session);
    Fixture::Subscriber s = Fixture::subscriberIn(f.place(0_rub));
    s.account = 100245;
    f.subscriber(s);
    const QDate today = billing::Clock::today();
    PaymentDesk desk(*session, billing::ChargingMode::InAdvance, 1, 0);
    const QString key = PaymentDesk::newFormKey();
    DeskAnswer a = desk.form(100245, 44.44_rub, today, QStringLiteral("Почта"), key);
    QCOMPARE(a.kind, DeskAnswer::Kind::Record);
    QCOMPARE(a.key, key);
    const DeskResult r = desk.record(a);
    QCOMPARE(r.kind, DeskResult::Kind::Recorded);
    a = desk.form(100245, 44.44_rub, today, QStringLiteral("Почта"), key);
    QCOMPARE(a.kind, DeskAnswer::Kind::Ask);
    QCOMPARE(a.text,
             QStringLiteral("Платеж уже записан: л. счет 100245, 44,44 руб. (№%1 от %2, Почта). Записать "
                            "новый платеж?")
                 .arg(r.paymentId)
                 .arg(today.toString(QStringLiteral("dd.MM.yyyy"))));
    a = desk.form(100245, 44.44_rub, today, QStringLiteral("Почта"), key, DeskAnswer::Repeat);
    QCOMPARE(a.kind, DeskAnswer::Kind::Record);
    QVERIFY(a.key != key);
    QCOMPARE(desk.record(a).kind, DeskResult::Kind::Recorded);
    QCOMPARE(desk.form(100245, 44.44_rub, today, QString(), PaymentDesk::newFormKey()).kind,
             DeskAnswer::Kind::Record);
    QCOMPARE(desk.form(999, 44.44_rub, today, QString(), PaymentDesk::newFormKey()).text,
             PaymentDesk::unknownAccountText());
    QCOMPARE(sqlMoney(*session, QStringLiteral("select summa::text from korvel.abonenti")), 88.88_rub);
}

void TestDeskDecisions::deletedPayment() {
    // A payment deleted from the register (a mistake put right) takes its key with it: the notice
    // is paid again without a question.
    TestDatabase db;
    auto session = db.connect();
    Fixture f(*session);
    addDebtorAndPayee(f, *session, 350_rub, false);
    const QDate today = billing::Clock::today();
    PaymentDesk desk(*session, billing::ChargingMode::InAdvance, 1, 12);
    const DeskResult first = takeScan(desk, barcodeOf(100245, 350_rub), today, false);
    QCOMPARE(first.kind, DeskResult::Kind::Recorded);
    QCOMPARE(desk.scan(barcodeOf(100245, 350_rub), today, QString()).question, DeskAnswer::Repeat);
    payments::PaymentRecorder(*session).deletePayment(first.paymentId, true);
    QCOMPARE(session->exec(QStringLiteral("select count(*) from korvel.payment_keys")).scalar().toInt(), 0);
    const DeskResult again = takeScan(desk, barcodeOf(100245, 350_rub), today, false);
    QCOMPARE(again.kind, DeskResult::Kind::Recorded);
    QCOMPARE(sqlMoney(*session, QStringLiteral("select summa::text from korvel.abonenti")), 350_rub);
}

void TestDeskDecisions::cashierDay_data() {
    // Seeds of the random day; a seed that once failed stays here as a row of its own.
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestDeskDecisions::cashierDay() {
    // A random cashier's day on two workstations: notices with and without kopecks scanned whole
    // or cut, by barcode or QR code, foreign ones, repeats, questions answered yes or no, desks
    // made anew (a window closed and reopened, a restart), an answer to COMMIT lost, a row held
    // by another session. After each step: a printed notice is recorded at most once unless the
    // cashier confirmed a repeat, nothing is recorded without an answer that says so, and the
    // paid sums in SQL are the model's.
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    TestDatabase db;
    auto setup = db.connect();
    Fixture f(*setup);
    testsupport::CashierModel model(f, *setup, {916.67_rub, 1234.56_rub, 350_rub, 1583.33_rub}, true);
    testsupport::CommitCutter cutter(setup->connectedSettings());
    std::unique_ptr<db::Session> stations[2];
    const auto connect = [&](int w) {
        stations[w] = std::make_unique<db::Session>(w == 0 ? cutter.settings() : db.settings());
        stations[w]->open();
        stations[w]->setParameter(QStringLiteral("lock_timeout"), QStringLiteral("100"));
    };
    connect(0);
    connect(1);
    auto holder = db.connect();
    const QDate today = billing::Clock::today();

    bool armed = false; // workstation 0's next COMMIT loses its answer
    for (int step = 0; step < 40; ++step) {
        const int w = int(random.bounded(2));
        const int action = int(random.bounded(10));
        if (action == 0) {
            connect(w); // the window closed and opened again, or the workstation restarted
            continue;
        }
        const int n = model.pick(random);
        const auto& notice = model.notices().at(n);
        const bool qr = notice.foreign || random.bounded(2) == 1;
        const bool cut = action == 1;
        const QString text = model.scan(n, qr, cut, random);
        if (action == 2 && w == 0 && !armed) {
            cutter.cutNextCommit();
            armed = true;
        }
        const bool held = action == 3;
        const bool yes = random.bounded(2) == 1;
        const QString where = QStringLiteral("seed %1 step %2: %3").arg(seed).arg(step).arg(text);
        if (held) {
            holder->exec(QStringLiteral("begin"));
            holder->exec(QStringLiteral("select 1 from korvel.abonenti where id_abonenta = :a for update"),
                         {{QStringLiteral("a"), notice.account}});
        }
        PaymentDesk desk(*stations[w], billing::ChargingMode::InAdvance, 1, 12);
        const Money paidBefore = sqlMoney(*setup, QStringLiteral("select coalesce(sum(summa), 0)::text from "
                                                                 "korvel.abonenti"));
        QList<DeskAnswer::Question> asked;
        const DeskResult r = takeScan(desk, text, today, yes, &asked);
        if (held)
            holder->exec(QStringLiteral("rollback"));
        if (cut || notice.foreign) {
            QVERIFY2(r.kind == DeskResult::Kind::Refused && !r.text.isEmpty() && asked.isEmpty(),
                     qPrintable(where));
        } else {
            // The repeat is asked exactly when the notice is in the register.
            QVERIFY2(asked.contains(DeskAnswer::Repeat) == model.paid(n), qPrintable(where));
            if (held && (yes || asked.isEmpty()))
                QVERIFY2(r.kind == DeskResult::Kind::Refused &&
                             r.text.startsWith(payments::PaymentRecorder::busyText()),
                         qPrintable(where));
        }
        if (r.kind == DeskResult::Kind::Recorded) {
            if (w == 0 && armed && cutter.cut()) {
                QCOMPARE(r.text, PaymentDesk::recordedAfterDoubtText(r.paymentId));
                armed = false;
            } else {
                QVERIFY2(r.text.isEmpty(), qPrintable(where));
            }
            model.recorded(
                n, asked.contains(DeskAnswer::Repeat),
                *Money::parse(setup
                                  ->exec(QStringLiteral("select summa_platega::text from korvel.oplata "
                                                        "where oplata_id = :id"),
                                         {{QStringLiteral("id"), r.paymentId}})
                                  .scalar()
                                  .toString()));
        } else {
            // Nothing was recorded without an answer that says so.
            QVERIFY2(r.kind != DeskResult::Kind::InDoubt, qPrintable(where));
            QCOMPARE(
                sqlMoney(*setup, QStringLiteral("select coalesce(sum(summa), 0)::text from korvel.abonenti")),
                paidBefore);
        }
        // The notices recorded and the money in SQL are the model's.
        const QString wrong = model.mismatch(*setup);
        QVERIFY2(wrong.isEmpty(), qPrintable(where + " | " + wrong));
    }
}

QTEST_GUILESS_MAIN(TestDeskDecisions)
#include "test_desk_decisions.moc"
