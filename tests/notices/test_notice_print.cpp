// Notice prints over a small register: the amounts of every statement family, the print filter,
// the chosen subscribers' order and the failures a print reports.
#include "billing/clock.h"
#include "notices/codes/notice_codes.h"
#include "notices/core/notice_print.h"
#include "notices/core/notice_statements.h"
#include "platform/db/session.h"
#include "tests/platform/report/pdf_tools.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QTemporaryDir>

#include <QCoreApplication>
#include <QtTest>

using billing::ChargingMode;
using notices::NoticeKind;
using notices::NoticeRequest;
using namespace testsupport::literals;

// Runs notice prints against a test database that initTestCase seeds once with six subscribers on
// two entrances, one city, one set of requisites and one banner. It checks the amounts each print
// kind computes, the debt filter, the order of chosen subscribers, and the errors and warnings a
// print reports. Every print goes through print(), which fixes the request's date to kToday and
// fills in a missing template, then calls notices::prepareNotices; accounts() reads the subscriber
// order back from the result's rows. Some slots add subscribers or rewrite the requisites and
// leave them in place, so results depend on QtTest running slots in declaration order. NoticeKind
// and ChargingMode are registered here so they can be data-driven columns.
Q_DECLARE_METATYPE(NoticeKind)
Q_DECLARE_METATYPE(ChargingMode)

namespace {

// Accounts of the fixture. Entrance one: A owes 200 after four months of 300 and 1000 paid,
// B owes 1, C owes 2, Z has a zero tariff and owes 100, L starts next month and owes 50.
// Entrance two: R pays 35,035 a month (70,07 less half) and is 9,86 ahead.
constexpr qint64 kA = 200001, kB = 200002, kC = 200003, kZ = 200004, kL = 200005, kR = 200006;
// The date every request carries and the server date pinned in initTestCase. Charges start on
// 2016-07-15, which gives four charged months by this date, and that is where the 200, 1 and 2
// owed come from: 4 × 300 less 1000, 1199 and 1198 paid.
const QDate kToday(2016, 11, 15);

// The default template is looked up in a report folder beside the test executable, so the test
// needs the built templates copied there.
QString templatePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/report/Квитанция.fr3");
}

} // namespace

// The slot order is part of the test. unreadableInnSaidOnce counts six notices and workedAmounts
// reads the first city row, so both rely on running before longestValuesPrintWholeOnBothHalves,
// filterStartJudgedOnTheWorkstationDate and codesAgreeOnBothHalves, which add subscribers,
// entrances and cities.
class TestNoticePrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void workedAmounts_data();
    void workedAmounts();
    void amountRoundedOnceForPrintAndCodes();
    void selectedMonths();
    void chosenSubscribersInGivenOrder();
    void printFilter_data();
    void printFilter();
    void failures_data();
    void failures();
    void unreadableInnSaidOnce();
    void korvelctlNotices_data();
    // Last: it adds a subscriber and changes the requisites.
    void longestValuesPrintWholeOnBothHalves();
    void korvelctlNotices();
    void filterStartJudgedOnTheWorkstationDate_data();
    void filterStartJudgedOnTheWorkstationDate();
    void codesAgreeOnBothHalves_data();
    void codesAgreeOnBothHalves();

private:
    // Takes the request by value so it can fill the template and today without touching the
    // caller's copy.
    notices::NoticePrint print(NoticeRequest r);
    // Account numbers of the print's rows, in row order; an empty list when the print has no rows.
    QList<qint64> accounts(const notices::NoticePrint& p);

    // Owns the scratch database for the whole run; m_session connects to it and every slot shares
    // that connection.
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    // Ids of the two entrances initTestCase creates: the first holds A, B, C, Z and L, the second
    // holds only R.
    int m_entrance1 = 0, m_entrance2 = 0;
    int m_datesEntrance = 0; // made by the first case of filterStartJudgedOnTheWorkstationDate
    // Holds every PDF the slots write; files inside are reused by name and overwritten on each
    // case.
    QTemporaryDir m_dir;
};

void TestNoticePrint::initTestCase() {
    m_db = std::make_unique<testsupport::TestDatabase>();
    m_session = m_db->connect();
    // The server date is pinned before the fixture is built, so the months charged to each
    // subscriber are counted up to kToday and not the machine's date.
    billing::Clock::pinServerDate(*m_session, kToday);
    testsupport::Fixture f(*m_session);
    const int street = f.street(f.city(QStringLiteral("МОСКВА")), QStringLiteral("ЛЕНИНА"));
    const int firm = f.firm(QStringLiteral("ФИРМА"));
    m_entrance1 = f.entrance(street, 5, 1, QString(), QString(), firm);
    m_entrance2 = f.entrance(street, 7, 1, QString(), QString(), firm);
    // Tariffs 300, 0 and 70,07; with the 50 % benefit, 70,07 becomes R's 35,035 a month.
    const int t300 = f.tariff(300_rub), t0 = f.tariff(0_rub), t70 = f.tariff(70.07_rub);
    const int none = f.benefit(0), half = f.benefit(50);
    // Builds one subscriber from the given fields and leaves the rest of Fixture::Subscriber at
    // its defaults.
    auto add = [&](qint64 account, int entrance, int apartment, int tariff, int benefit, money::Money summa,
                   money::Money dolg, const QDate& start) {
        testsupport::Fixture::Subscriber s;
        s.account = account;
        s.entrance = entrance;
        s.apartment = apartment;
        s.tariff = tariff;
        s.benefit = benefit;
        s.summa = summa;
        s.dolg = dolg;
        s.chargeStart = start;
        f.subscriber(s);
    };
    const QDate started(2016, 7, 15);
    add(kA, m_entrance1, 1, t300, none, 1000_rub, 0_rub, started);
    add(kB, m_entrance1, 2, t300, none, 1199_rub, 0_rub, started);
    add(kC, m_entrance1, 3, t300, none, 1198_rub, 0_rub, started);
    add(kZ, m_entrance1, 4, t0, none, 0_rub, 100_rub, started);
    // L's charging starts a month after the machine's date, so L has not started by then; with no
    // charges, L owes only the 50 brought forward.
    add(kL, m_entrance1, 5, t300, none, 0_rub, 50_rub, QDate::currentDate().addMonths(1));
    add(kR, m_entrance2, 1, t70, half, 150_rub, 0_rub, started);
    // One requisites row. Its INN 5050505050 is the value every barcode checked below begins with.
    m_session->exec(QStringLiteral("insert into korvel.dann(nazvanie, r_shet, k_shet, bank, bik, inn, tel) "
                                   "values ('ООО ДОМОФОН', '40702810900000000001', '30101810400000000225', "
                                   "'ПАО СБЕРБАНК', '044525225', '5050505050', '123-45-67')"));
    m_session->exec(QStringLiteral("insert into korvel.baner(text_baner) values ('Оплачивайте вовремя!')"));
    // Guards the fixture's arithmetic. If A did not have exactly four charged months, every worked
    // amount below would be wrong in a way that is hard to trace.
    QCOMPARE(
        m_session
            ->read(QStringLiteral("select mesrab from korvel.d_abonenta where id_abonenta = :a"), {{"a", kA}})
            .value(0, 0)
            .toDouble(),
        4.0);
}

notices::NoticePrint TestNoticePrint::print(NoticeRequest r) {
    if (r.templatePath.isEmpty())
        r.templatePath = templatePath();
    r.today = kToday;
    // The request's date is always overwritten, so results do not depend on the machine's clock.
    return notices::prepareNotices(*m_session, r);
}

QList<qint64> TestNoticePrint::accounts(const notices::NoticePrint& p) {
    QList<qint64> out;
    // The isNull check lets a failed or empty print yield an empty list instead of reading a null
    // result.
    for (int i = 0; !p.rows.isNull() && i < p.rows.rowCount(); ++i)
        out << p.rows.value(i, QStringLiteral("id_abonenta")).toLongLong();
    return out;
}

void TestNoticePrint::workedAmounts_data() {
    QTest::addColumn<NoticeKind>("kind");
    QTest::addColumn<ChargingMode>("mode");
    QTest::addColumn<int>("months");
    QTest::addColumn<money::Money>("someValue");
    QTest::addColumn<money::Money>("xxx");
    QTest::addColumn<money::Money>("kopl");
    QTest::addColumn<money::Money>("koplsh");
    // Each kind gets its own row name so a failure names the print kind.
    const QList<QPair<NoticeKind, const char*>> kinds = {
        {NoticeKind::Entrance, "entrance"}, {NoticeKind::FilteredEntrance, "filtered entrance"},
        {NoticeKind::Register, "register"}, {NoticeKind::FilteredRegister, "filtered register"},
        {NoticeKind::City, "city"},         {NoticeKind::Selected, "selected"}};
    // Debt 200 so far; in advance the N months are added, in arrears they are part of it.
    for (const auto& [kind, name] : kinds)
        for (const int n : {1, 3, 6, 12}) {
            // Advance, n = 3: some_value 900, xxx is the current debt 200, kopl = 200 + 900 =
            // 1100, and koplsh is kopl plus 1 000 000 000, that is 1000001100.
            QTest::addRow("%s, advance, %d", name, n)
                << kind << ChargingMode::InAdvance << n << 300_rub * n << 200_rub << 200_rub + 300_rub * n
                << 1000000200_rub + 300_rub * n;
            // Arrears, n = 3: the months are already in the debt, so xxx = 200 − 900 = −700 and
            // kopl stays at 200; koplsh is again kopl plus 1 000 000 000.
            QTest::addRow("%s, arrears, %d", name, n) << kind << ChargingMode::InArrears << n << 300_rub * n
                                                      << 200_rub - 300_rub * n << 200_rub << 1000000200_rub;
        }
    // The year notice asks for the period as every other print of the mode does, and prints the
    // debt with the whole year as its own amount, whatever the mode.
    for (const int n : {1, 3, 6, 12}) {
        // The year notice's koplsh is 3800 in both modes: the 200 owed plus 12 × 300.
        QTest::addRow("year, advance, %d", n) << NoticeKind::Year << ChargingMode::InAdvance << n
                                              << 300_rub * n << 200_rub << 200_rub + 300_rub * n << 3800_rub;
        QTest::addRow("year, arrears, %d", n) << NoticeKind::Year << ChargingMode::InArrears << n
                                              << 300_rub * n << 200_rub - 300_rub * n << 200_rub << 3800_rub;
    }
}

void TestNoticePrint::workedAmounts() {
    QFETCH(NoticeKind, kind);
    QFETCH(ChargingMode, mode);
    QFETCH(int, months);
    NoticeRequest r;
    r.kind = kind;
    r.mode = mode;
    r.months = months;
    // City prints take a city id. The only city at this point is the one initTestCase made; every
    // other kind gets the first entrance, which holds A.
    r.id = kind == NoticeKind::City
               ? m_session->read(QStringLiteral("select id_gorod from korvel.gorod")).value(0, 0).toLongLong()
               : m_entrance1;
    // accounts matters only for the Selected kind; the other kinds reach A through the entrance or
    // city.
    r.accounts = {kA};
    const auto p = print(r);
    QVERIFY(p.report);
    const db::Result* rows = &p.rows;
    // A's row is found by account because entrance, register and city prints return several
    // subscribers.
    const int row = int(accounts(p).indexOf(kA));
    QVERIFY(row >= 0);
    const auto amount = [&](const char* column) {
        // A column that is null on this row reads as a zero amount instead of failing the
        // comparison.
        return rows->money(row, rows->columnIndex(QString::fromLatin1(column))).value_or(money::Money());
    };
    QTEST(amount("some_value"), "someValue");
    QTEST(amount("xxx"), "xxx");
    QTEST(amount("kopl"), "kopl");
    QTEST(amount("koplsh"), "koplsh");
    // The year half's debt is what its amount adds the year to, in arrears too (it showed the
    // period's debt, without the months already charged, beside the year's amount).
    if (kind == NoticeKind::Year)
        QCOMPARE(amount("xxx_god"), amount("koplsh") - 300_rub * 12);
}

void TestNoticePrint::amountRoundedOnceForPrintAndCodes() {
    // 35,035 a month, 9,86 ahead: 25,175 to pay, which is 25,18 on paper, in the QR code and
    // (as whole roubles) in the barcode.
    NoticeRequest r;
    r.kind = NoticeKind::Entrance;
    r.mode = ChargingMode::InAdvance;
    r.id = m_entrance2;
    const auto p = print(r);
    QVERIFY(p.report);
    QCOMPARE(p.count, 1);
    // The total is summed from the already rounded amount: 25,175 becomes 25,18, that is 2518
    // kopecks.
    QCOMPARE(p.total, money::Money::fromKopecks(2518));
    const db::Result* rows = &p.rows;
    const std::optional<money::Money> amount = rows->money(0, rows->columnIndex(QStringLiteral("kopl")));
    QCOMPARE(amount, 25.18_rub);
    notices::PaymentQrFields q;
    q.account = kR;
    q.amount = *amount;
    // The QR code's Sum is in kopecks, taken from the same rounded amount the paper shows.
    QVERIFY(notices::paymentQrText(q).contains(QStringLiteral("|Sum=2518|")));
    // The barcode is built from koplsh, which here ends in 0000025: 25,18 in whole roubles.
    QCOMPARE(notices::paymentBarcodeText(QStringLiteral("5050505050"), kR,
                                         *rows->money(0, rows->columnIndex(QStringLiteral("koplsh")))),
             QStringLiteral("5050505050") + QString::number(kR) + QStringLiteral("1000000025"));
}

void TestNoticePrint::selectedMonths() {
    NoticeRequest r;
    r.kind = NoticeKind::SelectedMonths;
    r.accounts = {kR};
    // The months are given out of order; the period below lists them in calendar order.
    r.monthsTicked = {6, 2, 5};
    auto p = print(r);
    QVERIFY(p.report);
    QCOMPARE(p.period, QStringLiteral("Февраль Май Июнь "));
    // The total is rounded once, not per month: three rounded months would give 3 × 35,04 =
    // 105,12.
    QCOMPARE(p.total, money::Money::fromKopecks(10511)); // 3 × 35,035 = 105,105, rounded once
    // Reuses the same request with only the ticked months changed; 35,035 for one month rounds to
    // 35,04.
    r.monthsTicked = {6};
    p = print(r);
    QCOMPARE(p.total, money::Money::fromKopecks(3504));
}

void TestNoticePrint::chosenSubscribersInGivenOrder() {
    NoticeRequest r;
    r.kind = NoticeKind::Selected;
    r.accounts = {kC, kR, kA};
    const auto p = print(r);
    QVERIFY(p.report);
    // The rows keep the order of r.accounts, not the account numbers' order, so C comes before R
    // and A.
    QCOMPARE(accounts(p), QList<qint64>({kC, kR, kA}));
}

void TestNoticePrint::printFilter_data() {
    QTest::addColumn<NoticeKind>("kind");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<bool>("startsLater");
    QTest::addColumn<bool>("zeroTariff");
    QTest::addColumn<QList<qint64>>("expected");
    using L = QList<qint64>;
    // Threshold 0 keeps anyone owing more than zero: A (200), B (1), C (2). R is ahead, Z is on a
    // zero tariff and L starts later, so all three are left out.
    QTest::newRow("entrance, owing more than 0")
        << NoticeKind::FilteredEntrance << "0" << false << false << L{kA, kB, kC};
    // 1,5 drops B, who owes 1; the comma and the point are both read as a decimal separator.
    QTest::newRow("entrance, comma decimal")
        << NoticeKind::FilteredEntrance << "1,5" << false << false << L{kA, kC};
    QTest::newRow("entrance, point decimal")
        << NoticeKind::FilteredEntrance << "1.5" << false << false << L{kA, kC};
    // The starts-later flag adds L although L's 50 is the only thing owed.
    QTest::newRow("entrance, starting later too")
        << NoticeKind::FilteredEntrance << "1,5" << true << false << L{kA, kC, kL};
    QTest::newRow("entrance, zero tariff too")
        << NoticeKind::FilteredEntrance << "0" << false << true << L{kA, kB, kC, kZ};
    // At 150 only A passes on debt; Z (100) and L (50) come in through their flags whatever they
    // owe.
    QTest::newRow("entrance, both") << NoticeKind::FilteredEntrance << "150" << true << true << L{kA, kZ, kL};
    QTest::newRow("register, owing more than 0")
        << NoticeKind::FilteredRegister << "0" << false << false << L{kA, kB, kC};
    // The blanks around the threshold are ignored. The register also covers the second entrance,
    // but R is ahead and drops out.
    QTest::newRow("register, comma decimal")
        << NoticeKind::FilteredRegister << " 1,5 " << false << true << L{kA, kC, kZ};
}

void TestNoticePrint::printFilter() {
    QFETCH(NoticeKind, kind);
    QFETCH(QString, threshold);
    QFETCH(QList<qint64>, expected);
    NoticeRequest r;
    r.kind = kind;
    r.id = m_entrance1;
    r.threshold = threshold;
    QFETCH(bool, startsLater);
    QFETCH(bool, zeroTariff);
    r.chargingStartsLater = startsLater;
    r.zeroTariff = zeroTariff;
    const auto p = print(r);
    QVERIFY(p.report);
    QList<qint64> got = accounts(p);
    // Filtered prints may return rows in any order, so both lists are compared sorted; the
    // expected lists are already in ascending account order.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
    // p.count must match the rows printed, not the register's size.
    QCOMPARE(p.count, int(expected.size()));
}

void TestNoticePrint::failures_data() {
    QTest::addColumn<NoticeKind>("kind");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("message");
    // A path under a folder that should not exist in the temp dir, so the template load fails.
    const QString missing = QDir::tempPath() + QStringLiteral("/нет/Квитанция.fr3");
    QTest::newRow("threshold not a number")
        << NoticeKind::FilteredRegister << "x" << QString()
        << "Значение настройки \"Печать абонентов с долгом больше\" не является числом: \"x\"";
    // An amount with three decimals is finer than a kopeck and is rejected with the same message
    // as text.
    QTest::newRow("threshold finer than a kopeck")
        << NoticeKind::FilteredEntrance << "1,555" << QString()
        << "Значение настройки \"Печать абонентов с долгом больше\" не является числом: \"1,555\"";
    QTest::newRow("threshold empty")
        << NoticeKind::FilteredEntrance << "" << QString()
        << "Значение настройки \"Печать абонентов с долгом больше\" не является числом: \"\"";
    QTest::newRow("missing template")
        << NoticeKind::Register << "0" << missing << "Не удалось загрузить шаблон " + missing;
    // A Selected print with an empty account list.
    QTest::newRow("nobody chosen") << NoticeKind::Selected << "0" << QString()
                                   << "Не выбрано ни одного абонента.";
    // failures() gives this row account A, so the failure comes from the empty month list and not
    // from a missing subscriber.
    QTest::newRow("no month ticked") << NoticeKind::SelectedMonths << "0" << QString()
                                     << "Не выбран ни один месяц";
}

void TestNoticePrint::failures() {
    QFETCH(NoticeKind, kind);
    QFETCH(QString, threshold);
    QFETCH(QString, templateFile);
    QFETCH(QString, message);
    NoticeRequest r;
    r.kind = kind;
    r.threshold = threshold;
    r.templatePath = templateFile;
    if (kind == NoticeKind::SelectedMonths)
        r.accounts = {kA};
    // p starts default-built, so a thrown error leaves it with no report and a count of 0, which
    // the checks below expect.
    notices::NoticePrint p;
    QString said;
    try {
        p = print(r);
    } catch (const notices::NoticeError& e) {
        said = e.message();
    }
    // If no error is thrown, said stays empty and this comparison fails with the expected message.
    QCOMPARE(said, message);
    QVERIFY(!p.report);
    QCOMPARE(p.count, 0);
}

void TestNoticePrint::unreadableInnSaidOnce() {
    m_session->exec(QStringLiteral("update korvel.dann set inn = '50505'"));
    NoticeRequest r;
    r.kind = NoticeKind::Register;
    const auto p = print(r);
    // The INN is put back before any check can fail and return early, so later slots still see the
    // ten-digit INN.
    m_session->exec(QStringLiteral("update korvel.dann set inn = '5050505050'"));
    QVERIFY(p.report);
    // A bad INN does not stop the print: all six fixture subscribers still get notices.
    QCOMPARE(p.count, 6);
    // The warning appears once for the whole print, not once per subscriber.
    QCOMPARE(p.warnings, QStringList{QStringLiteral("ИНН в реквизитах должен содержать 10 или 12 цифр")});
    // With a five-digit INN no barcode text is made at all.
    QVERIFY(notices::paymentBarcodeText(QStringLiteral("50505"), kA, money::Money::fromKopecks(100000020000))
                .isEmpty());
}

void TestNoticePrint::korvelctlNotices_data() {
    // korvelctl works on its own connection, where today is the machine's date: Z (zero tariff,
    // owing 100) and L (charging from next month, owing 50) owe the same on any date.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    const QString z = QString::number(kZ), l = QString::number(kL);
    // Arrears without months: Z's 100 plus L's 50 = 150,00.
    QTest::newRow("chosen accounts in arrears by default")
        << QStringList{"--account", l, "--account", z} << 0 << "2 notice(s), total 150,00";
    // Three months in advance add 3 × 300 for L and nothing for Z's zero tariff: 150 + 900 =
    // 1050,00.
    QTest::newRow("three months in advance")
        << QStringList{"--account", l, "--account", z, "--months", "3", "--advance"} << 0
        << "2 notice(s), total 1050,00";
    QTest::newRow("double notices") << QStringList{"--account", z, "--double"} << 0
                                    << "1 notice(s), total 100,00";
    QTest::newRow("missing template")
        << QStringList{"--account", z, "--template", "/nonexistent/Квитанция.fr3"} << 1
        << "Не удалось загрузить шаблон /nonexistent/Квитанция.fr3";
    // Exit code 2 marks a rejected command line; 1 marks a failure while printing.
    QTest::newRow("two choices") << QStringList{"--all", "--account", z} << 2 << "exactly one of";
    QTest::newRow("months not offered")
        << QStringList{"--all", "--months", "2"} << 2 << "--months must be 1, 3, 6 or 12";
    QTest::newRow("both modes") << QStringList{"--all", "--advance", "--arrears"} << 2
                                << "exclude each other";
    QTest::newRow("account not a number") << QStringList{"--account", "x1"} << 2 << "account number";
    // What is not in the register stops the print before anything is written.
    QTest::newRow("unknown entrance")
        << QStringList{"--entrance", "99999"} << 1 << "Подъезд с кодом 99999 не найден";
    QTest::newRow("unknown entrance, filtered")
        << QStringList{"--entrance", "99999", "--min-debt", "0"} << 1 << "Подъезд с кодом 99999 не найден";
    QTest::newRow("unknown city") << QStringList{"--city", "99999"} << 1 << "Город с кодом 99999 не найден";
    // Only the unknown accounts are named, in the order given; the known Z does not save the
    // print.
    QTest::newRow("unknown accounts among known")
        << QStringList{"--account", "999998", "--account", z, "--account", "999997"} << 1
        << "Лицевые счета не найдены: 999998, 999997";
    QTest::newRow("unknown account, chosen months")
        << QStringList{"--account", "999998", "--months-list", "1"} << 1
        << "Лицевые счета не найдены: 999998";
    // The chosen months bill the months ticked alone: a zero tariff asks nothing.
    QTest::newRow("chosen months") << QStringList{"--account", z, "--months-list", "2,5,6"} << 0
                                   << "1 notice(s), total 0,00";
    QTest::newRow("blank") << QStringList{"--account", z, "--blank"} << 0 << "1 notice(s), total 100,00";
    QTest::newRow("month twice") << QStringList{"--account", z, "--months-list", "2,2"} << 2
                                 << "--months-list";
    QTest::newRow("month 13") << QStringList{"--account", z, "--months-list", "13"} << 2 << "--months-list";
    QTest::newRow("months of an entrance")
        << QStringList{"--all", "--months-list", "2"} << 2 << "--months-list applies to --account only";
    QTest::newRow("threshold not an amount") << QStringList{"--all", "--min-debt", "x"} << 2 << "--min-debt";
    QTest::newRow("filter of a city") << QStringList{"--city", "1", "--zero-tariff"} << 2
                                      << "the print filter applies to --entrance and --all only";
    QTest::newRow("both filters") << QStringList{"--all", "--filter", "--zero-tariff"} << 2 << "not both";
    QTest::newRow("blank year") << QStringList{"--year", "--blank"} << 2 << "--blank does not apply";
}

void TestNoticePrint::korvelctlNotices() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    const QString pdf = m_dir.filePath(QStringLiteral("notices.pdf"));
    // A PDF left by an earlier case would pass the no-file check for a failing run, so it is
    // deleted first.
    QFile::remove(pdf);
    const testsupport::KorvelctlRun r = testsupport::korvelctl(
        QStringList{QStringLiteral("notices"), QStringLiteral("--database"), m_db->name()} + args +
        QStringList{QStringLiteral("--pdf"), pdf});
    // A status of -1 fails here before the output is compared.
    QVERIFY(r.status != -1);
    const QString out = r.output();
    // The output is matched by substring, so each row gives only the distinctive part of the
    // message.
    QVERIFY2(out.contains(output), qPrintable(out));
    QCOMPARE(r.status, exitCode);
    if (exitCode != 0) {
        // Failing runs must leave no PDF behind.
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    const QString text = pdftools::text(pdf).simplified();
    // Every successful case includes Z, so Z's account line proves the PDF holds the notices.
    QVERIFY2(text.contains(QStringLiteral("Лицевой счет: ") + QString::number(kZ)), qPrintable(text));
}

// Words of the given total length, so that a wrapped line breaks between them.
static QString wordsOfLength(const QString& word, int length) {
    // Joins copies of word with single spaces until at least length characters, then cuts and
    // trims. For "УЛИЦА" and 30 this gives five words and 29 characters, because the cut lands
    // just after a space.
    QString s;
    while (s.size() < length)
        s += (s.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    return s.left(length).trimmed();
}

void TestNoticePrint::longestValuesPrintWholeOnBothHalves() {
    testsupport::Fixture f(*m_session);
    const QString city = wordsOfLength(QStringLiteral("ГОРОД"), 20),
                  street = wordsOfLength(QStringLiteral("УЛИЦА"), 30);
    const QString korpus = wordsOfLength(QStringLiteral("СТРОЕНИЕ"), 50),
                  fio = wordsOfLength(QStringLiteral("ИВАНОВ"), 50);
    const QString name = wordsOfLength(QStringLiteral("ДОМОФОННЫЙ СЕРВИС"), 100),
                  bank = wordsOfLength(QStringLiteral("БАНК"), 100);
    // House 999 with letter "Б", entrance 99 and the long building name are the values the address
    // line below must show whole.
    const int entrance = f.entrance(f.street(f.city(city), street), 999, 99, QStringLiteral("Б"), korpus,
                                    f.firm(QStringLiteral("Ф")));
    testsupport::Fixture::Subscriber s;
    s.account = 200099;
    s.entrance = entrance;
    s.apartment = 9999;
    s.fio = fio;
    s.tariff = f.tariff(300_rub, QStringLiteral("Длинный адрес"));
    s.benefit = f.benefit(0, QStringLiteral("Без льготы"));
    s.chargeStart = QDate(2016, 7, 15);
    s.summa = 1000_rub;
    f.subscriber(s);
    // The long company and bank names are left in the requisites for the slots that follow.
    m_session->exec(QStringLiteral("update korvel.dann set nazvanie = :n, bank = :b"),
                    {{"n", name}, {"b", bank}});
    NoticeRequest r;
    r.kind = NoticeKind::Selected;
    r.mode = ChargingMode::InArrears;
    // Twelve months in arrears: the period runs from November 2015 to October 2016, and the amount
    // asked stays the 200 owed (4 × 300 − 1000).
    r.months = 12;
    r.accounts = {200099};
    const auto p = print(r);
    QVERIFY(p.report);
    const QString pdf = m_dir.filePath(QStringLiteral("longest.pdf"));
    QVERIFY2(p.report->exportPdf(pdf), qPrintable(p.report->errorText()));
    const QString text = pdftools::text(pdf).simplified();
    const QStringList whole = {
        QStringLiteral("К оплате за Ноябрь Декабрь 2015г. Январь Февраль Март Апрель Май Июнь Июль Август "
                       "Сентябрь Октябрь 2016г."),
        QStringLiteral("Получатель: ") + name, bank, QStringLiteral("Плательщик: ") + fio,
        QStringLiteral("Адрес: г. %1 ул. %2 д. 999Б корп. %3 под. 99 кв. 9999").arg(city, street, korpus)};
    // Each text must appear exactly twice, once per half. A value cut short or wrapped into
    // another field would break the count.
    for (const QString& t : whole)
        QVERIFY2(text.count(t) == 2, qPrintable(t + QStringLiteral(" in ") + text)); // on both halves
    // Both halves carry both codes, and they agree on the amount printed: 200 owed. The halves grow
    // with their long texts, so each is found by its heading.
    double tops[2] = {-1, -1};
    // Only the first "Извещение" and "Квитанция" on page 1 are kept. Each top is moved 2 mm up so
    // the band starts above the heading.
    for (const pdftools::Word& w : pdftools::words(pdf, 1)) {
        if (w.text == QStringLiteral("Извещение") && tops[0] < 0)
            tops[0] = w.boxMm.top() - 2;
        if (w.text == QStringLiteral("Квитанция") && tops[1] < 0)
            tops[1] = w.boxMm.top() - 2;
    }
    // The second half must start more than 70 mm below the first, which rules out both headings
    // being found in one half.
    QVERIFY(tops[0] >= 0 && tops[1] > tops[0] + 70);
    for (const double top : tops) {
        // Each band is as tall as the distance between the two headings, so each one takes in a
        // single half.
        const QStringList codes = pdftools::decodeBand(pdf, 1, top, tops[1] - tops[0]);
        QVERIFY2(codes.filter(QStringLiteral("|Sum=20000|")).size() == 1, qPrintable(codes.join('\n')));
        // The barcode is the INN, account 200099 and the ten-digit amount field whose last digits
        // are the 200 owed.
        QVERIFY2(codes.contains(QStringLiteral("CODE-128:50505050502000991000000200")),
                 qPrintable(codes.join('\n')));
    }
}

void TestNoticePrint::filterStartJudgedOnTheWorkstationDate_data() {
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<bool>("startsLater");
    QTest::addColumn<QStringList>("expected");
    // Both owe 50 brought forward; one starts today, the other on the first of next month, which
    // the machine's clock has long passed.
    QTest::newRow("a start today has started, next month's has not")
        << "0" << false << QStringList{"СЕГОДНЯ"};
    QTest::newRow("next month's start printed whatever the debt") << "100" << true << QStringList{"ПОЗЖЕ"};
}

void TestNoticePrint::filterStartJudgedOnTheWorkstationDate() {
    QFETCH(QString, threshold);
    QFETCH(bool, startsLater);
    QFETCH(QStringList, expected);
    // The two subscribers are made by whichever row runs first; the second row reuses the same
    // entrance.
    if (!m_datesEntrance) {
        testsupport::Fixture f(*m_session);
        const auto place = f.place(310_rub);
        m_datesEntrance = place.entrance;
        int apartment = 0;
        // One charge starts on kToday itself; the other starts on 1 December 2016, a date after
        // kToday but long past on the machine's clock.
        for (const auto& [fio, start] : {std::pair{QStringLiteral("СЕГОДНЯ"), kToday},
                                         std::pair{QStringLiteral("ПОЗЖЕ"), QDate(2016, 12, 1)}}) {
            auto s = testsupport::Fixture::subscriberIn(place);
            s.fio = fio;
            s.chargeStart = start;
            s.dolg = 50_rub;
            s.apartment = ++apartment;
            f.subscriber(s);
        }
    }
    NoticeRequest r;
    r.kind = NoticeKind::FilteredEntrance;
    r.id = m_datesEntrance;
    r.threshold = threshold;
    // Whether a start counts as later is judged against the date print() puts in the request, not
    // the machine's date.
    r.chargingStartsLater = startsLater;
    const auto p = print(r);
    QVERIFY(p.report);
    QStringList names;
    for (int i = 0; i < p.rows.rowCount(); ++i)
        names << p.rows.value(i, QStringLiteral("fio")).toString();
    // Only the names are compared, in row order.
    QCOMPARE(names, expected);
}

void TestNoticePrint::codesAgreeOnBothHalves_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<NoticeKind>("kind");
    QTest::addColumn<ChargingMode>("mode");
    QTest::addColumn<int>("months");
    // Each template is tried both single and in the double-notice folder, in both modes: sixteen
    // rows.
    for (const char* dir : {"", "двойные/"})
        for (const auto& [file, kind] : {std::pair{"Квитанция.fr3", NoticeKind::Selected},
                                         std::pair{"Квитанция_пустая.fr3", NoticeKind::Selected},
                                         std::pair{"Квитанциявыбор.fr3", NoticeKind::SelectedMonths},
                                         std::pair{"Квитанция_год.fr3", NoticeKind::Year}})
            // Twelve months ahead ask the most; one month in arrears asks the debt alone. Each case
            // renders a page or two at print resolution, so the cases are few.
            for (const auto& [mode, months] :
                 {std::pair{ChargingMode::InAdvance, 12}, std::pair{ChargingMode::InArrears, 1}})
                QTest::addRow("%s%s, %s, %d", dir, file,
                              mode == ChargingMode::InAdvance ? "advance" : "arrears", months)
                    << QString::fromUtf8(dir) + QString::fromUtf8(file) << kind << mode << months;
}

// Every half of every notice, cut out of the page at 300 dpi, reads as one QR code and one barcode,
// and they ask what the half prints and the statement gives, for a subscriber and requisites as
// long as their columns allow (the densest QR code the notices make).
void TestNoticePrint::codesAgreeOnBothHalves() {
    QFETCH(QString, file);
    QFETCH(NoticeKind, kind);
    QFETCH(ChargingMode, mode);
    QFETCH(int, months);
    // A subscriber made only for this slot. Its long address and name give the densest QR code.
    constexpr qint64 kLong = 200077;
    // The subscriber is added on the first row only; the remaining rows find it already present.
    if (m_session
            ->read(QStringLiteral("select 1 from korvel.abonenti where id_abonenta = :a"), {{"a", kLong}})
            .rowCount() == 0) {
        testsupport::Fixture f(*m_session);
        const int entrance = f.entrance(f.street(f.city(wordsOfLength(QStringLiteral("ДЛИННЫЙГОРОД"), 20)),
                                                 wordsOfLength(QStringLiteral("УЛИЦА"), 30)),
                                        999, 99, wordsOfLength(QStringLiteral("ЛИТЕРА"), 100),
                                        wordsOfLength(QStringLiteral("КОРПУС"), 50),
                                        f.firm(QStringLiteral("ФИРМА ДЛИННОГО АДРЕСА")));
        testsupport::Fixture::Subscriber s;
        s.account = kLong;
        s.entrance = entrance;
        s.apartment = 999999;
        s.fio = wordsOfLength(QStringLiteral("КОНСТАНТИНОПОЛЬСКИЙ"), 50);
        s.tariff = f.tariff(357.35_rub);
        s.benefit = f.benefit(0);
        s.chargeStart = QDate(2016, 7, 15);
        // A seven-digit debt makes the widest amounts on the page and in the codes.
        s.dolg = 9876543.21_rub;
        f.subscriber(s);
        // The twelve-digit INN and the long names stay in the requisites after this slot.
        m_session->exec(
            QStringLiteral("update korvel.dann set nazvanie = :n, bank = :b, inn = '505050505050'"),
            {{"n", wordsOfLength(QStringLiteral("ДОМОФОННЫЙ СЕРВИС"), 100)},
             {"b", wordsOfLength(QStringLiteral("БАНК"), 100)}});
    }
    NoticeRequest r;
    r.kind = kind;
    r.mode = mode;
    r.months = months;
    r.accounts = {kLong};
    // Ticks months 1 to months, so the chosen-months template bills the same span as the others.
    for (int m = 1; m <= months; ++m)
        r.monthsTicked << m;
    r.templatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/report/") + file;
    const auto p = print(r);
    QVERIFY(p.report);
    const int row = int(accounts(p).indexOf(kLong));
    QVERIFY(row >= 0);
    // The blank template is recognised by its file name; its halves are checked for the absence of
    // any amount.
    const bool blank = file.contains(QStringLiteral("пустая"));
    const money::Money kopl = *p.rows.money(row, p.rows.columnIndex(QStringLiteral("kopl")));
    const money::Money koplsh = *p.rows.money(row, p.rows.columnIndex(QStringLiteral("koplsh")));
    const QString pdf = m_dir.filePath(QStringLiteral("codes.pdf"));
    QVERIFY2(p.report->exportPdf(pdf), qPrintable(p.report->errorText()));

    // The amount every half asks: the period's, and on the year print's second notice the year's.
    QList<money::Money> expected = {kopl, kopl};
    // The year print adds a second notice whose two halves ask koplsh, the year's amount.
    if (kind == NoticeKind::Year)
        expected << koplsh << koplsh;
    QList<money::Money> found;
    // Matches the printed total, with or without "за год"; the underscore branch matches a blank
    // line where no amount is printed.
    const QRegularExpression printed(QStringLiteral("Итого к оплате(?: за год)?: ([0-9 ]+,[0-9]{2}|_+) руб"));
    // The page text is split on form feeds, one entry per page, and page numbers here start at 1.
    const QStringList pages = pdftools::text(pdf).split(QLatin1Char('\f'));
    for (int page = 1; page <= pages.size(); ++page) {
        // Pages that do not carry this subscriber's account are skipped.
        if (!pages[page - 1].contains(QStringLiteral("Лицевой счет: %1").arg(kLong)))
            continue;
        const QVector<pdftools::Word> words = pdftools::words(pdf, page);
        // Rendered once at print resolution; each half is cut out of it.
        const QImage image = pdftools::renderPage(pdf, page, 300);
        // Converts millimetres to pixels at 300 dpi: 297 mm gives qRound(3507.87) = 3508.
        const auto px = [](double mm) { return qRound(mm * 300 / 25.4); };
        // One top per heading, in page order, so each half runs from its heading down to the next.
        QList<double> tops; // of the halves, by their headings
        for (const pdftools::Word& w : words)
            if (w.text == QStringLiteral("Извещение") || w.text == QStringLiteral("Квитанция"))
                tops << w.boxMm.top() - 2;
        for (int h = 0; h < tops.size(); ++h) {
            // The last half runs to the bottom of an A4 page, 297 mm.
            const double top = tops[h], bottom = h + 1 < tops.size() ? tops[h + 1] : 297;
            QStringList text;
            // A word belongs to the half that holds its centre, so words near a boundary are
            // counted only once.
            for (const pdftools::Word& w : words)
                if (w.boxMm.center().y() > top && w.boxMm.center().y() < bottom)
                    text << w.text;
            const QString half = text.join(QLatin1Char(' '));
            const QRegularExpressionMatch m = printed.match(half);
            QVERIFY2(m.hasMatch(), qPrintable(half));
            // Decodes only this half's strip of the rendered page, so the code counts below are
            // per half.
            const QStringList codes =
                pdftools::decodeImage(image.copy(0, px(top), image.width(), px(bottom) - px(top)));
            const QStringList qr = codes.filter(QStringLiteral("QR-Code:")),
                              linear = codes.filter(QStringLiteral("CODE-128:"));
            // Exactly one QR code and one barcode per half; a missing or doubled code fails here.
            QVERIFY2(qr.size() == 1 && linear.size() == 1,
                     qPrintable(half + QLatin1Char('\n') + codes.join('\n')));
            QVERIFY2(qr[0].contains(QStringLiteral("|PersAcc=%1|").arg(kLong)), qPrintable(qr[0]));
            // mid(9) drops the nine-character "CODE-128:" prefix before the barcode is parsed.
            const auto bar = notices::readPaymentBarcode(linear[0].mid(9), 12);
            QVERIFY(bar && bar->account == kLong);
            if (blank) {
                QVERIFY2(!qr[0].contains(QStringLiteral("|Sum=")), qPrintable(qr[0]));
                // A blank notice still carries the account but asks zero.
                QCOMPARE(bar->amount, qint64(0));
                found << money::Money();
                continue;
            }
            // Blanks used as thousand separators are removed before parsing.
            const auto amount = money::Money::parse(m.captured(1).remove(QLatin1Char(' ')));
            QVERIFY2(amount, qPrintable(m.captured(1)));
            QVERIFY2(qr[0].contains(QStringLiteral("|Sum=%1|").arg(amount->kopecks())), qPrintable(qr[0]));
            // The barcode asks whole roubles rounded half up: 25,50 is 2550 kopecks, and (2550 +
            // 50) / 100 = 26.
            QCOMPARE(bar->amount, (amount->kopecks() + 50) / 100);
            found << *amount;
        }
    }
    if (blank)
        expected = {money::Money(), money::Money()};
    QCOMPARE(found, expected);
}

// QTEST_MAIN creates the QCoreApplication that templatePath() needs to find the executable's
// folder.
QTEST_MAIN(TestNoticePrint)
#include "test_notice_print.moc"
