// Notices by e-mail: the address check, the headers, the settings and the password file, and
// mailing through a real SMTP server on this machine, from the core and from korvelctl.
#include "billing/clock.h"
#include "mailing/core/mail_address.h"
#include "mailing/core/mail_message.h"
#include "mailing/core/mail_settings.h"
#include "mailing/core/mailing_claims.h"
#include "mailing/core/notice_mailing.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/session.h"
#include "platform/settings/ini_file.h"
#include "tests/mailing/smtp_test_server.h"
#include "tests/platform/report/pdf_tools.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using mailing::LetterPlan;
using mailing::Outcome;
using mailing::SendFailure;
using mailtest::ServerOptions;
using mailtest::SmtpTestServer;
using money::Money;
using namespace testsupport::literals;

// These types travel through the QFETCH columns of the data-driven tests, so QTest needs them
// declared as metatypes.
Q_DECLARE_METATYPE(mailing::Security)
Q_DECLARE_METATYPE(mailing::LetterPlan)
Q_DECLARE_METATYPE(mailing::SendFailure)
Q_DECLARE_METATYPE(mailtest::ServerOptions)

namespace {

// The notice template is looked for next to the test binary; initTestCase stops the whole case if
// it is missing.
QString templatePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/report/Квитанция.fr3");
}

// An entrance of zero-tariff subscribers, so that each one's amount is exactly its debt brought
// forward: A 1234,56 and B 500 and E 0,01 with addresses, C without one, D with one no server
// takes.
struct Entrance {
    // The entrance id, as passed to planMailing and to korvelctl --entrance.
    int id = 0;
    // Accounts of apartments 1 to 5 in that order; entrance() fills them.
    qint64 a = 0, b = 0, c = 0, d = 0, e = 0;
};

} // namespace

// One database serves the whole case: initTestCase makes it once. Each test adds its own places
// and subscribers, so rows from earlier tests stay, and a test looks only at the accounts it made
// or at before-and-after totals.
class TestNoticeMailing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void addresses_data();
    void addresses();
    void headerTexts_data();
    void headerTexts();
    void settingsKeepThePasswordOut();
    void passwordFile();
    void plansLetters_data();
    void plansLetters();
    void mailsEachNotice_data();
    void mailsEachNotice();
    void failuresLeaveUnsentUnmarked_data();
    void failuresLeaveUnsentUnmarked();
    void oneMailingAtATime();
    void letterFollowsAPaymentMadeMeanwhile();
    void killedMailingSendsAgain();
    void korvelctlMailsSkipsAndSendsAgain();
    void korvelctlRefusesBadArguments_data();
    void korvelctlRefusesBadArguments();

private:
    Entrance entrance();
    QDate mailedOn(qint64 account);
    QList<mailing::LetterResult> mail(int entranceId, const mailing::MailSettings& settings,
                                      bool again = false);
    QString moneyState();
    // korvelctl's mailing of one month in arrears to an entrance, through the test's mail server.
    QStringList entranceMailing(int entranceId, const SmtpTestServer& server) const;

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<testsupport::Fixture> m_fixture;
    QDate m_today;
};

void TestNoticeMailing::initTestCase() {
    QVERIFY2(QFile::exists(templatePath()), qPrintable(templatePath()));
    // The test database and its session live until the case ends, and the fixture writes through
    // that same session.
    m_db = std::make_unique<testsupport::TestDatabase>();
    m_session = m_db->connect();
    m_fixture = std::make_unique<testsupport::Fixture>(*m_session);
    // The dann row gives the notices their payee. Its inn value reappears at the head of the
    // barcode that mailsEachNotice checks.
    m_session->exec(QStringLiteral("insert into korvel.dann(nazvanie, r_shet, k_shet, bank, bik, inn, tel) "
                                   "values ('ООО ДОМОФОН', '40702810900000000001', '30101810400000000225', "
                                   "'ПАО СБЕРБАНК', '044525225', '5050505050', '123-45-67')"));
    // The day is read once and passed to planning, to marking and to every comparison, so all of
    // them agree even if the test runs past midnight.
    m_today = billing::Clock::today();
}

Entrance TestNoticeMailing::entrance() {
    // Each call makes a new place, so tests that call entrance() never share subscribers.
    const auto place = m_fixture->place(0_rub);
    Entrance e;
    e.id = place.entrance;
    const auto add = [&](int apartment, money::Money debt, const QString& address) {
        auto s = testsupport::Fixture::subscriberIn(place);
        s.apartment = apartment;
        s.dolg = debt;
        const qint64 account = m_fixture->subscriber(s);
        // A null QString stores SQL NULL, which is how C gets no address. Any other text,
        // including B's blanks and D's two addresses, is stored exactly as typed, for the planner
        // to trim or refuse.
        m_session->exec(QStringLiteral("update korvel.abonenti set e_mail = :m where id_abonenta = :id"),
                        {{QStringLiteral("m"), address.isNull() ? QVariant() : QVariant(address)},
                         {QStringLiteral("id"), account}});
        return account;
    };
    // Debts of 1234,56, 500, 10, 20 and 0,01 give distinct amounts; E's 0,01 probes the smallest
    // amount that still makes a letter.
    e.a = add(1, 1234.56_rub, QStringLiteral("ivanov@example.org"));
    e.b = add(2, 500_rub, QStringLiteral(" petrov@example.org "));
    e.c = add(3, 10_rub, QString());
    e.d = add(4, 20_rub, QStringLiteral("sidorov@example.org, sidorova@example.org"));
    e.e = add(5, 0.01_rub, QStringLiteral("kuznetsov@example.org"));
    return e;
}

QDate TestNoticeMailing::mailedOn(qint64 account) {
    // A NULL data_rassilki reads back as an invalid QDate, which the tests take as "never mailed".
    return m_session
        ->exec(QStringLiteral("select data_rassilki from korvel.abonenti where id_abonenta = :id"),
               {{QStringLiteral("id"), account}})
        .scalar()
        .toDate();
}

QStringList TestNoticeMailing::entranceMailing(int entranceId, const SmtpTestServer& server) const {
    // The korvelctl arguments for one month's arrears notices of the entrance. The server's
    // --smtp, --smtp-security and --from follow, and --smtp-user too when it has a login.
    return QStringList{QStringLiteral("mail-notices"),
                       QStringLiteral("--database"),
                       m_db->name(),
                       QStringLiteral("--entrance"),
                       QString::number(entranceId),
                       QStringLiteral("--months"),
                       QStringLiteral("1"),
                       QStringLiteral("--arrears")} +
           server.korvelctlArguments();
}

QString TestNoticeMailing::moneyState() {
    // Joins the totals of summa, summa2 and dolg over all subscribers with the payment count into
    // one "x/y/z/n" string. Tests compare it before and after a mailing to show that the mailing
    // moves no money.
    return m_session
        ->exec(
            QStringLiteral("select sum(summa)::text || '/' || sum(summa2)::text || '/' || sum(dolg)::text || "
                           "'/' || (select count(*) from korvel.oplata)::text from korvel.abonenti"))
        .scalar()
        .toString();
}

QList<mailing::LetterResult> TestNoticeMailing::mail(int entranceId, const mailing::MailSettings& settings,
                                                     bool again) {
    // Plans one month of the entrance's notices and sends them. It passes no claims object to
    // sendLetters, unlike the tests that take the lock.
    notices::NoticeRequest r;
    r.kind = notices::NoticeKind::Entrance;
    r.id = entranceId;
    r.months = 1;
    r.templatePath = templatePath();
    // With again, accounts already mailed this month are planned to send as well.
    mailing::MailingPlan plan = mailing::planMailing(*m_session, r, again, m_today);
    QList<mailing::LetterResult> results;
    // Only Sent outcomes are marked mailed, from inside the callback, so a failure leaves
    // data_rassilki as it was; results keep the order in which sendLetters reports them.
    mailing::sendLetters(plan, settings, [&](const mailing::LetterResult& res) {
        if (res.outcome == Outcome::Sent)
            mailing::markMailed(*m_session, res.account, m_today);
        results << res;
    });
    return results;
}

// Each row gives the stored address, whether it passes, and for valid ones the form it is sent in.
void TestNoticeMailing::addresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("sentAs"); // empty: as typed, blanks around it removed
    QTest::newRow("plain") << "ivanov@example.org" << true << QString();
    QTest::newRow("blanks around") << "  ivanov@example.org " << true << QString();
    QTest::newRow("dots, plus and subdomain") << "i.i.ivanov+kv12@mail.example.co.uk" << true << QString();
    QTest::newRow("empty") << "" << false << QString();
    QTest::newRow("no at") << "ivanov.example.org" << false << QString();
    QTest::newRow("two ats") << "ivanov@home@example.org" << false << QString();
    QTest::newRow("no domain dot") << "ivanov@localhost" << false << QString();
    QTest::newRow("dot at start of local part") << ".ivanov@example.org" << false << QString();
    QTest::newRow("two dots") << "ivanov..i@example.org" << false << QString();
    // A comma or semicolon list is refused as a whole rather than sent to its first address.
    QTest::newRow("two addresses, comma") << "a@example.org, b@example.org" << false << QString();
    QTest::newRow("two addresses, semicolon") << "a@example.org;b@example.org" << false << QString();
    QTest::newRow("display name") << "Иванов <ivanov@example.org>" << false << QString();
    QTest::newRow("blank inside") << "ivan ov@example.org" << false << QString();
    // A CR LF inside the address could start a new header line, so it is refused.
    QTest::newRow("header smuggled in") << "ivanov@example.org\r\nBcc: all@example.org" << false << QString();
    // This is the only row whose sent form differs from the trimmed input: the domain goes in its
    // ASCII form.
    QTest::newRow("Cyrillic domain, sent in its ASCII form")
        << "ivanov@почта.рф" << true << "ivanov@xn--80a1acny.xn--p1ai";
    QTest::newRow("Cyrillic local part") << "иван@почта.рф" << false << QString();
    QTest::newRow("hyphen ending a label") << "ivanov@example-.org" << false << QString();
    QTest::newRow("numeric top-level") << "ivanov@10.0.0.1" << false << QString();
    // A local part of 65 letters, before the @, is refused.
    QTest::newRow("local part of 65") << QString(65, QLatin1Char('a')) + "@example.org" << false << QString();
}

void TestNoticeMailing::addresses() {
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QFETCH(QString, sentAs);
    QCOMPARE(mailing::isValidAddress(address), valid);
    if (valid)
        QCOMPARE(mailing::asciiAddress(address), sentAs.isEmpty() ? address.trimmed() : sentAs);
}

void TestNoticeMailing::headerTexts_data() {
    QTest::addColumn<QString>("text");
    // Rows compare the text a reader gets back, not the encoded bytes, so the encoder is free in
    // how it splits words.
    QTest::addColumn<QString>("expected"); // as read back
    QTest::newRow("ASCII stays") << "Notice 12"
                                 << "Notice 12";
    QTest::newRow("Cyrillic") << "Квитанция за Ноябрь"
                              << "Квитанция за Ноябрь";
    // About 215 bytes of UTF-8, which is far more than one word of at most 75 characters carries,
    // so the encoder must emit several words.
    QTest::newRow("long, cut between letters")
        << QString(QStringLiteral("Квитанция на оплату домофона ")).repeated(4).trimmed()
        << QString(QStringLiteral("Квитанция на оплату домофона ")).repeated(4).trimmed();
    // The CR and the LF each come back as a blank, hence the two blanks before Bcc, so no second
    // header line can begin.
    QTest::newRow("line break cannot start a header") << "Квитанция\r\nBcc: all@example.org"
                                                      << "Квитанция  Bcc: all@example.org";
    // Text shaped like an encoded word must read back literally. If it were sent as it stands, the
    // read-back below would decode it, so it must itself be encoded.
    QTest::newRow("ASCII that looks encoded") << "=?UTF-8?B?QQ==?="
                                              << "=?UTF-8?B?QQ==?=";
    // The emoji is a surrogate pair in QString and four bytes in UTF-8; it must survive encoding
    // whole.
    QTest::newRow("outside the basic plane") << "Дом 🏠 12"
                                             << "Дом 🏠 12";
}

void TestNoticeMailing::headerTexts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The encoded text must be printable ASCII, 0x20 to 0x7e, so no CR, LF or 8-bit byte can reach
    // the header.
    const QByteArray encoded = mailing::encodeHeaderText(text);
    for (const char c : encoded)
        QVERIFY2(uchar(c) >= 0x20 && uchar(c) < 0x7f, encoded.constData());
    // Read back as a mail reader does: each encoded word decoded, the blanks between them dropped.
    static const QRegularExpression word(QStringLiteral("^=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?=$"));
    QByteArray decoded;
    bool allWords = true;
    // Splitting on blanks gives each encoded word on its own; every part must fit 75 characters.
    for (const QByteArray& part : encoded.split(' ')) {
        const auto m = word.match(QString::fromLatin1(part));
        QVERIFY2(part.size() <= 75, part.constData());
        allWords = allWords && m.hasMatch();
        if (m.hasMatch())
            decoded += QByteArray::fromBase64(m.captured(1).toLatin1());
    }
    // If any part is not an encoded word, the whole output is read as plain ASCII. This is how
    // "Notice 12" may pass unencoded while mixed output fails.
    QCOMPARE(allWords ? QString::fromUtf8(decoded) : QString::fromLatin1(encoded), expected);
}

void TestNoticeMailing::settingsKeepThePasswordOut() {
    // A fresh, empty dat.ini gives the default subject and body, but settings that are not yet
    // usable, so problem() is not empty.
    QTemporaryDir dir;
    settings::IniFile ini(dir.filePath(QStringLiteral("dat.ini")));
    const mailing::MailSettings defaults = mailing::readMailSettings(ini);
    QCOMPARE(defaults.subject, mailing::MailSettings::defaultSubject());
    QCOMPARE(defaults.body, mailing::MailSettings::defaultBody());
    QVERIFY(!defaults.problem().isEmpty());

    mailing::MailSettings m;
    m.host = QStringLiteral("smtp.example.org");
    m.port = 465;
    m.security = mailing::Security::Tls;
    m.user = QStringLiteral("kassa");
    m.password = QStringLiteral("s3cret-пароль");
    m.fromAddress = QStringLiteral("kassa@example.org");
    // Blanks around the name, quotes and a semicolon must come back unchanged: no trimming and no
    // quoting loss.
    m.fromName = QStringLiteral(" ООО \"Домофон\"; касса ");
    m.subject = QStringLiteral("Квитанция [id_abonenta] за [mesy]");
    // The body holds an empty line, a trailing newline and a literal backslash-n that must not
    // turn into a line break on the way back.
    m.body = QStringLiteral("Строка 1\n\nСтрока 3 \\n не перевод; [kopl] руб.\n");
    writeMailSettings(ini, m);
    const mailing::MailSettings back = mailing::readMailSettings(ini);
    QCOMPARE(back.host, m.host);
    QCOMPARE(back.port, m.port);
    QCOMPARE(back.security, m.security);
    QCOMPARE(back.user, m.user);
    QCOMPARE(back.fromName, m.fromName);
    QCOMPARE(back.subject, m.subject);
    // The password is written nowhere in dat.ini and is not read from it, as the file check below
    // confirms.
    QVERIFY(back.password.isEmpty());
    QFile file(ini.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("s3cret"));
    // [id_abonenta] becomes 42 and [mesy] becomes the month text. The subject has no [kopl], so
    // the "1,00" amount goes unused.
    QCOMPARE(
        mailing::fillPlaceholders(back.subject, QStringLiteral("Ноябрь 2026г."), 42, QStringLiteral("1,00")),
        QStringLiteral("Квитанция 42 за Ноябрь 2026г."));
    QCOMPARE(back.body, m.body);
}

void TestNoticeMailing::passwordFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("korvel/smtp-password"));
    QString error;
    // A missing file is no error: the password is empty and error stays empty.
    QVERIFY(mailing::readPassword(path, &error).isEmpty());
    QVERIFY2(error.isEmpty(), qPrintable(error)); // no file: no password, no error
    QVERIFY2(mailing::writePassword(path, QStringLiteral("пароль 1"), &error), qPrintable(error));
    // The file is written with mode 0600. Qt reports the owner's bits under both the Owner and the
    // User flags when the file belongs to the running user.
    QCOMPARE(QFile::permissions(path),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(mailing::readPassword(path, &error), QStringLiteral("пароль 1"));
    QVERIFY(mailing::writePassword(path, QStringLiteral("второй"), &error));
    QCOMPARE(mailing::readPassword(path, &error), QStringLiteral("второй"));
    // A rewrite leaves no file named with .new beside the password file.
    QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
    // A file others may read is refused rather than used.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    error.clear();
    QVERIFY(mailing::readPassword(path, &error).isEmpty());
    QVERIFY(error.contains(QStringLiteral("0600")));
    // No password: no file.
    QVERIFY(mailing::writePassword(path, QString(), &error));
    QVERIFY(!QFile::exists(path));
}

void TestNoticeMailing::plansLetters_data() {
    QTest::addColumn<QString>("address");
    // Each row sets one subscriber's address, how many months ago it was mailed, the again flag,
    // the debt and whether it keeps its tariff, then gives the plan expected.
    QTest::addColumn<int>("mailedMonthsAgo"); // -1: never mailed
    QTest::addColumn<bool>("again");
    QTest::addColumn<Money>("debt");
    QTest::addColumn<bool>("withTariff");
    QTest::addColumn<mailing::LetterPlan>("plan");
    QTest::newRow("never mailed") << "a@example.org" << -1 << false << 300_rub << true << LetterPlan::Send;
    QTest::newRow("mailed this month")
        << "a@example.org" << 0 << false << 300_rub << true << LetterPlan::MailedThisMonth;
    QTest::newRow("mailed this month, again")
        << "a@example.org" << 0 << true << 300_rub << true << LetterPlan::Send;
    QTest::newRow("mailed last month")
        << "a@example.org" << 1 << false << 300_rub << true << LetterPlan::Send;
    QTest::newRow("mailed a year ago")
        << "a@example.org" << 12 << false << 300_rub << true << LetterPlan::Send;
    // again does not override a missing address.
    QTest::newRow("no address") << "" << -1 << true << 300_rub << true << LetterPlan::NoAddress;
    QTest::newRow("only blanks") << "   " << -1 << false << 300_rub << true << LetterPlan::NoAddress;
    // "a@example" has no dot in its domain. BadAddress wins over MailedThisMonth, and again does
    // not change that.
    QTest::newRow("bad address, mailed this month")
        << "a@example" << 0 << true << 300_rub << true << LetterPlan::BadAddress;
    // A notice without an amount or asking for none is no letter: never "К оплате: 0,00".
    QTest::newRow("no tariff, a debt brought forward")
        << "a@example.org" << -1 << false << 100_rub << false << LetterPlan::NoAmount;
    QTest::newRow("paid up") << "a@example.org" << -1 << false << 0_rub << true << LetterPlan::NothingDue;
    // A debt of -50 is an overpayment, and it is reported as 50,00 in the reason below.
    QTest::newRow("in credit") << "a@example.org" << -1 << false << -50_rub << true << LetterPlan::NothingDue;
}

void TestNoticeMailing::plansLetters() {
    QFETCH(QString, address);
    QFETCH(int, mailedMonthsAgo);
    QFETCH(bool, again);
    QFETCH(Money, debt);
    QFETCH(bool, withTariff);
    QFETCH(mailing::LetterPlan, plan);
    // The place has a 300 tariff. The subscriber's data_rassilki is set to m_today minus the row's
    // months, or NULL for -1.
    const auto place = m_fixture->place(300_rub);
    auto sub = testsupport::Fixture::subscriberIn(place);
    sub.dolg = debt;
    const qint64 account = m_fixture->subscriber(sub);
    m_session->exec(
        QStringLiteral("update korvel.abonenti set e_mail = :m, data_rassilki = :d where id_abonenta = :id"),
        {{QStringLiteral("m"), address},
         {QStringLiteral("d"),
          mailedMonthsAgo < 0 ? QVariant() : QVariant(m_today.addMonths(-mailedMonthsAgo))},
         {QStringLiteral("id"), account}});
    // Dropping the tariff leaves only the debt brought forward, which the planner refuses as
    // NoAmount.
    if (!withTariff)
        m_session->exec(QStringLiteral("update korvel.abonenti set id_tarifa = null where id_abonenta = :id"),
                        {{QStringLiteral("id"), account}});
    notices::NoticeRequest r;
    // A Selected request with just this account makes the plan hold exactly one letter.
    r.kind = notices::NoticeKind::Selected;
    r.accounts = {account};
    r.templatePath = templatePath();
    const mailing::MailingPlan p = mailing::planMailing(*m_session, r, again, m_today);
    QCOMPARE(p.letters.size(), 1);
    QCOMPARE(p.letters.first().account, account);
    QCOMPARE(p.letters.first().plan, plan);
    // plannedResult turns letter 0's plan into the result text a user would see, whose reason is
    // checked below.
    const mailing::LetterResult result = mailing::plannedResult(p, 0);
    if (plan == LetterPlan::NothingDue)
        QCOMPARE(result.reason, debt.isNegative() ? QStringLiteral("к оплате нет, переплата 50,00 руб.")
                                                  : QStringLiteral("к оплате нет"));
    if (plan == LetterPlan::NoAmount)
        QCOMPARE(result.reason, QStringLiteral("нет суммы к оплате: нет тарифа"));
}

// Each row is a security form, crossed with mailing with or without a login.
void TestNoticeMailing::mailsEachNotice_data() {
    QTest::addColumn<mailing::Security>("security");
    QTest::addColumn<QString>("user");
    QTest::newRow("plain") << mailing::Security::None << QString();
    QTest::newRow("plain, login") << mailing::Security::None << "kassa";
    QTest::newRow("STARTTLS, login") << mailing::Security::StartTls << "kassa";
    QTest::newRow("TLS, login") << mailing::Security::Tls << "kassa";
}

void TestNoticeMailing::mailsEachNotice() {
    QFETCH(mailing::Security, security);
    QFETCH(QString, user);
    ServerOptions options;
    options.security = security;
    options.user = user;
    // The password is set on every row, but the server gets it only with a user, so the "plain"
    // row logs in with nothing.
    options.password = QStringLiteral("пароль-123");
    SmtpTestServer server(options);
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    const Entrance e = entrance();
    // Taken before mailing, so the comparison at the end shows the money is unchanged.
    const QString before = moneyState();

    const QList<mailing::LetterResult> results = mail(e.id, server.settings());
    // All five subscribers get a result: A, B and E are sent, and C and D are skipped.
    QCOMPARE(results.size(), 5);
    QMap<qint64, mailing::LetterResult> by;
    for (const auto& r : results)
        by.insert(r.account, r);
    for (const qint64 sent : {e.a, e.b, e.e})
        QVERIFY2(by[sent].outcome == Outcome::Sent, qPrintable(by[sent].reason));
    // C is skipped at planning for having no address. D is skipped with the failure BadAddress,
    // because its stored text is two addresses.
    QCOMPARE(by[e.c].outcome, Outcome::Skipped);
    QCOMPARE(by[e.c].plan, LetterPlan::NoAddress);
    QCOMPARE(by[e.d].outcome, Outcome::Skipped);
    QCOMPARE(by[e.d].failure, SendFailure::BadAddress);

    // The server numbers messages as they arrive, so received() lists them in sending order.
    const QList<mailtest::Received> got = server.received();
    QCOMPARE(got.size(), 3);
    const QString month = m_today.toString(QStringLiteral("yyyy-MM"));
    // The body shows the amount with a comma and two decimals. The codes carry it times 100 with
    // no separator, so 1234,56 becomes 123456 and 0,01 becomes 1.
    const QMap<qint64, QString> amounts{
        {e.a, QStringLiteral("1234,56")}, {e.b, QStringLiteral("500,00")}, {e.e, QStringLiteral("0,01")}};
    const QMap<qint64, QString> sums{
        {e.a, QStringLiteral("123456")}, {e.b, QStringLiteral("50000")}, {e.e, QStringLiteral("1")}};
    const QMap<qint64, QString> to{{e.a, QStringLiteral("ivanov@example.org")},
                                   {e.b, QStringLiteral("petrov@example.org")},
                                   {e.e, QStringLiteral("kuznetsov@example.org")}};
    for (int i = 0; i < got.size(); ++i) {
        const mailtest::Received& m = got[i];
        const qint64 account = QList<qint64>{e.a, e.b, e.e}[i]; // in apartment order
        // Every header went as ASCII, the Russian texts as encoded words the reader decoded.
        const QByteArray head = m.raw.left(m.raw.indexOf("\r\n\r\n"));
        for (const char c : head)
            QVERIFY2(uchar(c) < 0x80, head.constData());
        // Our header fields are folded: a line holds the field's name and one encoded word (75
        // characters) at most (the MIME fields are libcurl's).
        for (const QByteArray& line : head.split('\n'))
            if (!line.startsWith("Content-") && !line.startsWith("MIME-"))
                QVERIFY2(line.trimmed().size() <= 85, line.constData());
        // The envelope recipient and the To header must both be the trimmed single address, for
        // example B's address without its stored blanks.
        QCOMPARE(m.info[QStringLiteral("rcpt")].toArray().first().toString(), to[account]);
        QCOMPARE(m.info[QStringLiteral("mail_from")].toString(), QStringLiteral("kassa@domofon.example"));
        QCOMPARE(m.info[QStringLiteral("from")].toString(),
                 QStringLiteral("ООО «Домофон-Сервис» <kassa@domofon.example>"));
        QCOMPARE(m.info[QStringLiteral("to")].toString(), to[account]);
        QCOMPARE(m.info[QStringLiteral("subject")].toString(),
                 QStringLiteral("Квитанция на оплату домофона, лицевой счёт %1").arg(account));
        QVERIFY2(m.info[QStringLiteral("body")].toString().contains(
                     QStringLiteral("К оплате: %1 руб.").arg(amounts[account])),
                 qPrintable(m.info[QStringLiteral("body")].toString()));
        // The tls flag is true for both STARTTLS and TLS, and false only for the plain form.
        QCOMPARE(m.info[QStringLiteral("tls")].toBool(), security != mailing::Security::None);
        QCOMPARE(m.info[QStringLiteral("authenticated")].toBool(), !user.isEmpty());
        const QJsonArray attachments = m.info[QStringLiteral("attachments")].toArray();
        QCOMPARE(attachments.size(), 1);
        // The attachment is named account_yyyy-MM.pdf for the current month.
        QCOMPARE(attachments[0].toObject()[QStringLiteral("filename")].toString(),
                 QStringLiteral("%1_%2.pdf").arg(account).arg(month));
        QCOMPARE(attachments[0].toObject()[QStringLiteral("type")].toString(),
                 QStringLiteral("application/pdf"));
        // One notice of its own, both halves, both codes with its amount.
        const QString text = pdftools::text(m.pdf).simplified();
        QCOMPARE(text.count(QStringLiteral("Извещение")), 1);
        // The account shows at least twice, once on each half of the notice.
        QCOMPARE(text.count(QString::number(account)) >= 2, true);
        // The word boundaries keep a shorter account number from matching inside a longer one.
        for (const qint64 other : {e.a, e.b, e.c, e.d, e.e})
            if (other != account)
                QVERIFY(!text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(other))));
        const QStringList codes = pdftools::decodePage(m.pdf, 1);
        // Exactly two codes carry this sum, one on each half.
        QVERIFY2(codes.filter(QStringLiteral("|Sum=%1|").arg(sums[account])).size() == 2,
                 qPrintable(codes.join('\n')));
        // The payment barcode: the taxpayer number, then the account.
        QVERIFY2(
            !codes.filter(QRegularExpression(QStringLiteral("^CODE-128:5050505050%1\\d{10}$").arg(account)))
                 .isEmpty(),
            qPrintable(codes.join('\n')));
    }
    // Only the three accounts that were sent are marked today; C and D stay unmarked.
    for (const qint64 sent : {e.a, e.b, e.e})
        QCOMPARE(mailedOn(sent), m_today);
    QVERIFY(!mailedOn(e.c).isValid());
    QVERIFY(!mailedOn(e.d).isValid());
    QCOMPARE(moneyState(), before);
}

void TestNoticeMailing::failuresLeaveUnsentUnmarked_data() {
    // Each row sets the server's options and the client's changes to settings(), then gives the
    // failures expected for A, B and E in that order and how many messages the server should keep.
    QTest::addColumn<ServerOptions>("options");
    QTest::addColumn<QString>("clientPassword");
    QTest::addColumn<int>("clientSecurity"); // -1: as the server
    QTest::addColumn<bool>("trustServer");   // the server's certificate given as the authority
    QTest::addColumn<QList<mailing::SendFailure>>("failures"); // of A, B and E
    QTest::addColumn<int>("received");
    const auto none = SendFailure::None;
    ServerOptions refusing;
    refusing.refuse = {QStringLiteral("petrov@example.org")};
    // Only petrov's address is refused, so A and E still go and the server keeps 2.
    QTest::newRow("one recipient refused")
        << refusing << QString() << -1 << true << QList<SendFailure>{none, SendFailure::Refused, none} << 2;
    ServerOptions dying;
    dying.dieAt = 2;
    // The server goes away when B's message arrives. B and E then find no connection, and only A
    // is kept.
    QTest::newRow("server goes away with the second")
        << dying << QString() << -1 << true
        << QList<SendFailure>{none, SendFailure::NoConnection, SendFailure::NoConnection} << 1;
    ServerOptions login;
    login.security = mailing::Security::StartTls;
    login.user = QStringLiteral("kassa");
    login.password = QStringLiteral("верный");
    // Every letter opens its own login, so all three are refused and nothing reaches the server.
    QTest::newRow("wrong password") << login << QStringLiteral("неверный") << -1 << true
                                    << QList<SendFailure>{SendFailure::LoginRefused,
                                                          SendFailure::LoginRefused,
                                                          SendFailure::LoginRefused}
                                    << 0;
    // The password never goes in clear to a server that cannot encrypt, nor to one whose
    // certificate nobody vouches for.
    const QList<SendFailure> unreached{SendFailure::NoConnection, SendFailure::NoConnection,
                                       SendFailure::NoConnection};
    ServerOptions plainLogin;
    plainLogin.user = QStringLiteral("kassa");
    plainLogin.password = QStringLiteral("верный");
    // The server here speaks plain SMTP while the client asks for STARTTLS, so the client gives up
    // rather than send the password unencrypted.
    QTest::newRow("STARTTLS asked, server without it")
        << plainLogin << QString() << int(mailing::Security::StartTls) << true << unreached << 0;
    ServerOptions tls;
    tls.security = mailing::Security::Tls;
    // With trustServer false, caFile is cleared below, so the self-signed certificate is refused.
    QTest::newRow("TLS, certificate of nobody known") << tls << QString() << -1 << false << unreached << 0;
    // The STARTTLS login server is reused with its certificate unvouched, and the result is no
    // connection rather than LoginRefused.
    QTest::newRow("STARTTLS, certificate of nobody known")
        << login << QString() << -1 << false << unreached << 0;
}

void TestNoticeMailing::failuresLeaveUnsentUnmarked() {
    QFETCH(ServerOptions, options);
    QFETCH(QString, clientPassword);
    QFETCH(int, clientSecurity);
    QFETCH(bool, trustServer);
    QFETCH(QList<mailing::SendFailure>, failures);
    QFETCH(int, received);
    SmtpTestServer server(options);
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    // Starts from the settings that reach the server, then applies only the row's changes.
    mailing::MailSettings settings = server.settings();
    if (!clientPassword.isEmpty())
        settings.password = clientPassword;
    if (clientSecurity >= 0)
        settings.security = mailing::Security(clientSecurity);
    if (!trustServer)
        settings.caFile.clear();
    const Entrance e = entrance();
    const QList<mailing::LetterResult> results = mail(e.id, settings);
    QCOMPARE(results.size(), 5);
    const QList<qint64> sendable{e.a, e.b, e.e};
    for (int i = 0; i < sendable.size(); ++i) {
        mailing::LetterResult r;
        // Finds the result of each sendable account by its account number, whatever order the
        // results came in.
        for (const auto& x : results)
            if (x.account == sendable[i])
                r = x;
        QVERIFY2(r.failure == failures[i], qPrintable(QStringLiteral("%1: %2").arg(i).arg(r.reason)));
        QCOMPARE(r.outcome, failures[i] == SendFailure::None ? Outcome::Sent : Outcome::Failed);
        // Every failure carries a reason, which the message of the check above prints.
        QVERIFY(failures[i] == SendFailure::None || !r.reason.isEmpty());
        // Only what the server accepted is marked.
        QCOMPARE(mailedOn(sendable[i]).isValid(), failures[i] == SendFailure::None);
    }
    // Waits for the dying server's process to end before its files are counted.
    if (options.dieAt > 0)
        QVERIFY(server.waitForEnd());
    QCOMPARE(server.received().size(), received);
}

// Two mailings of one entrance started together (cron and an operator): the second is refused
// while the first runs, and one planned before the first ended sends nothing it sent. Every
// subscriber gets one letter.
void TestNoticeMailing::oneMailingAtATime() {
    ServerOptions options;
    // hold keeps the first mailing's first letter unanswered, so the second lock can be tried
    // while the first is mid-send.
    options.hold = true;
    SmtpTestServer server(options);
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    const Entrance e = entrance();
    notices::NoticeRequest r;
    r.kind = notices::NoticeKind::Entrance;
    r.id = e.id;
    r.templatePath = templatePath();
    // The first mailing's claims use a reader connection of their own and take the register's
    // lock.
    auto first = std::make_unique<mailing::MailingClaims>(m_session->openReader(), m_today);
    QVERIFY(first->lock());
    // Both plans are made before anything is sent, so the second still counts A, B and E as Send.
    mailing::MailingPlan firstPlan = mailing::planMailing(*m_session, r, false, m_today);
    mailing::MailingPlan secondPlan = mailing::planMailing(*m_session, r, false, m_today);
    QCOMPARE(secondPlan.count(LetterPlan::Send), 3);
    mailing::MailingClaims second(m_session->openReader(), m_today);
    // A second MailingClaims on another connection cannot take the lock while the first holds it.
    QVERIFY(!second.lock());

    // The callback runs on the sending thread, so firstResults is guarded while it is filled
    // there.
    std::mutex mutex;
    QList<mailing::LetterResult> firstResults;
    std::thread sending([&] {
        mailing::sendLetters(
            firstPlan, server.settings(),
            [&](const mailing::LetterResult& res) {
                std::lock_guard lock(mutex);
                firstResults << res;
            },
            nullptr, first.get());
    });
    // Waits until the first letter is at the server, so the lock is tested while the first mailing
    // is actually sending.
    QTRY_VERIFY_WITH_TIMEOUT(server.arrived() >= 1, 30000);
    QVERIFY(!second.lock()); // still refused while the first sends
    // Releasing lets every held letter be answered, so the thread can finish before the join.
    server.release();
    sending.join();
    first.reset(); // the first mailing ends: its lock goes with its connection's claims
    QCOMPARE(mailedOn(e.a), m_today);

    // Once the first mailing ends, the second takes the lock. Its stale plan must then skip A, B
    // and E as MailedElsewhere instead of sending them twice.
    QVERIFY(second.lock());
    QList<mailing::LetterResult> secondResults;
    mailing::sendLetters(
        secondPlan, server.settings(), [&](const mailing::LetterResult& res) { secondResults << res; },
        nullptr, &second);
    int sent = 0;
    for (const auto& res : firstResults)
        sent += res.outcome == Outcome::Sent ? 1 : 0;
    QCOMPARE(sent, 3);
    for (const auto& res : secondResults) {
        QVERIFY2(res.outcome != Outcome::Sent, qPrintable(res.address));
        if (res.account == e.a || res.account == e.b || res.account == e.e)
            QCOMPARE(res.plan, LetterPlan::MailedElsewhere);
    }
    // The three recipients are all different, so each subscriber got exactly one letter.
    QStringList recipients;
    for (const auto& received : server.received())
        recipients << received.info.value(QStringLiteral("rcpt")).toVariant().toStringList();
    QCOMPARE(recipients.size(), 3);
    recipients.removeDuplicates();
    QCOMPARE(recipients.size(), 3);
}

// Payments made after the mailing was planned, before the letters: the letter asks what is owed
// when it is sent, its notice's codes with it, and one paid up gets none.
void TestNoticeMailing::letterFollowsAPaymentMadeMeanwhile() {
    SmtpTestServer server;
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    const Entrance e = entrance();
    notices::NoticeRequest r;
    r.kind = notices::NoticeKind::Entrance;
    r.id = e.id;
    r.templatePath = templatePath();
    // The claims take the lock before planning and are handed to sendLetters.
    mailing::MailingClaims claims(m_session->openReader(), m_today);
    QVERIFY(claims.lock());
    mailing::MailingPlan plan = mailing::planMailing(*m_session, r, false, m_today);
    QCOMPARE(plan.count(LetterPlan::Send), 3);
    payments::PaymentRecorder payments(*m_session);
    payments.recordPayment(e.a, m_today, 1000_rub, QStringLiteral("Офис")); // 1234,56 owed: 234,56 left
    payments.recordPayment(e.b, m_today, 500_rub, QStringLiteral("Офис"));  // paid up
    QList<mailing::LetterResult> results;
    // sendLetters takes the amount at sending time rather than at planning time. A's letter asks
    // for 234,56, and B, now at 0, is skipped as NothingDue.
    mailing::sendLetters(
        plan, server.settings(), [&](const mailing::LetterResult& res) { results << res; }, nullptr, &claims);

    QMap<qint64, mailing::LetterResult> by;
    for (const auto& res : results)
        by.insert(res.account, res);
    QCOMPARE(by[e.a].outcome, Outcome::Sent);
    QCOMPARE(by[e.b].outcome, Outcome::Skipped);
    QCOMPARE(by[e.b].plan, LetterPlan::NothingDue);
    QCOMPARE(mailing::resultText(by[e.b]), QStringLiteral("пропущено: к оплате нет"));
    QCOMPARE(by[e.e].outcome, Outcome::Sent);
    const QList<mailtest::Received> got = server.received();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].info[QStringLiteral("rcpt")].toArray().first().toString(),
             QStringLiteral("ivanov@example.org"));
    QVERIFY2(got[0].info[QStringLiteral("body")].toString().contains(QStringLiteral("К оплате: 234,56 руб.")),
             qPrintable(got[0].info[QStringLiteral("body")].toString()));
    const QStringList codes = pdftools::decodePage(got[0].pdf, 1);
    // Both codes carry 23456, which is 234,56 times 100, not the planned 123456.
    QVERIFY2(codes.filter(QStringLiteral("|Sum=23456|")).size() == 2, qPrintable(codes.join('\n')));
    QCOMPARE(mailedOn(e.a), m_today);
    QVERIFY(!mailedOn(e.b).isValid());
    // No claim row is left after the mailing, whether a letter went or was skipped.
    QCOMPARE(m_session->exec(QStringLiteral("select count(*) from korvel.mailing_claims")).scalar().toInt(),
             0);
}

// korvelctl killed after it claimed a subscriber and sent the letter, before the server answered:
// the letter may not have gone, so the next run sends it again and says so.
void TestNoticeMailing::killedMailingSendsAgain() {
    ServerOptions options;
    // hold stops the killed run with its first letter sent but unanswered.
    options.hold = true;
    SmtpTestServer server(options);
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    const Entrance e = entrance();
    const QStringList args = entranceMailing(e.id, server);
    QProcess killed;
    killed.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvelctl"), args);
    QVERIFY(killed.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(server.arrived() >= 1, 60000); // the first letter waits for its answer
    // SIGKILL gives korvelctl no chance to clean up, so its claim row stays behind.
    killed.kill();                                          // SIGKILL
    QVERIFY(killed.waitForFinished());
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    server.release();
    // Its lock went with its connection, and its claim stayed; nothing was marked mailed.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_session
            ->exec(
                QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and "
                               "database = (select oid from pg_database where datname = current_database())"))
            .scalar()
            .toInt(),
        0, 60000);
    // The single claim row left is A's, the subscriber whose letter was in hand.
    QCOMPARE(m_session->exec(QStringLiteral("select id_abonenta from korvel.mailing_claims"))
                 .scalar()
                 .toLongLong(),
             e.a);
    QVERIFY(!mailedOn(e.a).isValid());

    const auto again = testsupport::korvelctl(args);
    QVERIFY2(again.status == 0, qPrintable(again.output()));
    // The second run sends A again and says the earlier send, with its date and time, was cut off
    // before the server answered.
    QVERIFY2(again.out.contains(QRegularExpression(
                 QStringLiteral("%1 ivanov@example.org: sent \\(повторно: отправка \\d\\d\\.\\d\\d\\.\\d{4} "
                                "\\d\\d:\\d\\d прервана до ответа сервера\\)")
                     .arg(e.a))),
             qPrintable(again.out));
    // C is skipped for having no address and D for its bad address; A, B and E are sent.
    QVERIFY2(again.out.endsWith(QStringLiteral("sent 3, skipped 2 (1 without an address), failed 0")),
             qPrintable(again.out));
    QCOMPARE(mailedOn(e.a), m_today);
    // The second run leaves no claim behind, not even the killed run's claim on A.
    QCOMPARE(m_session->exec(QStringLiteral("select count(*) from korvel.mailing_claims")).scalar().toInt(),
             0);
    // Three letters from the second run, besides the one the killed run left with the server.
    QCOMPARE(server.arrived(), 4);
}

void TestNoticeMailing::korvelctlMailsSkipsAndSendsAgain() {
    ServerOptions options;
    options.user = QStringLiteral("kassa");
    options.password = QStringLiteral("пароль");
    SmtpTestServer server(options);
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    const Entrance e = entrance();
    const QString before = moneyState();
    testsupport::KorvelctlOptions run;
    // korvelctl takes the SMTP password from this environment variable, not from its arguments.
    run.environment.insert(QStringLiteral("KORVEL_SMTP_PASSWORD"), options.password);
    const QStringList base = entranceMailing(e.id, server);

    // --dry-run prints what would be sent, and sends and marks nothing.
    auto r = testsupport::korvelctl(base + QStringList{QStringLiteral("--dry-run")}, run);
    QVERIFY2(r.status == 0, qPrintable(r.output()));
    QVERIFY2(r.out.contains(QStringLiteral("%1 ivanov@example.org: would be sent").arg(e.a)),
             qPrintable(r.out));
    QCOMPARE(server.received().size(), 0);
    QVERIFY(!mailedOn(e.a).isValid());

    r = testsupport::korvelctl(base, run);
    QVERIFY2(r.status == 0, qPrintable(r.output()));
    QVERIFY2(r.out.contains(QStringLiteral("%1 ivanov@example.org: sent").arg(e.a)), qPrintable(r.out));
    // An account with no address is printed with "-" in place of the address.
    QVERIFY2(r.out.contains(QStringLiteral("%1 -: skipped (нет адреса)").arg(e.c)), qPrintable(r.out));
    QVERIFY2(r.out.contains(
                 QStringLiteral("%1 sidorov@example.org, sidorova@example.org: skipped (неверный адрес)")
                     .arg(e.d)),
             qPrintable(r.out));
    QVERIFY2(r.out.endsWith(QStringLiteral("sent 3, skipped 2 (1 without an address), failed 0")),
             qPrintable(r.out));
    QCOMPARE(server.received().size(), 3);
    QCOMPARE(mailedOn(e.b), m_today);

    // A second run finds them mailed this month.
    r = testsupport::korvelctl(base, run);
    // A, B and E were mailed today and C and D are skipped as before, so all five are skipped.
    QVERIFY2(r.status == 0, qPrintable(r.output()));
    QVERIFY2(r.out.contains(QStringLiteral("%1 ivanov@example.org: skipped (уже отправлено %2)")
                                .arg(e.a)
                                .arg(m_today.toString(QStringLiteral("dd.MM.yyyy")))),
             qPrintable(r.out));
    QVERIFY2(r.out.endsWith(QStringLiteral("sent 0, skipped 5 (1 without an address), failed 0")),
             qPrintable(r.out));
    QCOMPARE(server.received().size(), 3);

    // --again sends the three again, and the server now holds 6.
    r = testsupport::korvelctl(base + QStringList{QStringLiteral("--again")}, run);
    QVERIFY2(r.status == 0, qPrintable(r.output()));
    QVERIFY2(r.out.endsWith(QStringLiteral("sent 3, skipped 2 (1 without an address), failed 0")),
             qPrintable(r.out));
    QCOMPARE(server.received().size(), 6);

    // Without the password the server refuses the login: each is reported, the exit says so.
    run.environment.insert(QStringLiteral("KORVEL_SMTP_PASSWORD"), QStringLiteral("не тот"));
    // The server refuses the wrong password for each letter; each is printed as failed, and the
    // exit status is 1.
    r = testsupport::korvelctl(base + QStringList{QStringLiteral("--again")}, run);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out.count(QStringLiteral(": failed (сервер не принял пользователя или пароль")), 3);
    QVERIFY2(r.out.endsWith(QStringLiteral("sent 0, skipped 2 (1 without an address), failed 3")),
             qPrintable(r.out));
    // Five runs of korvelctl left summa, summa2, dolg and the payments as they were.
    QCOMPARE(moneyState(), before);
}

void TestNoticeMailing::korvelctlRefusesBadArguments_data() {
    // Each row must be refused before any mailing starts, with the row's text somewhere in stderr.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Exactly one of the subscriber choices must be given: none is refused, and so are two.
    QTest::newRow("no choice") << QStringList{"--smtp", "localhost:25"} << "exactly one of";
    QTest::newRow("two choices") << QStringList{"--all", "--entrance", "1"} << "exactly one of";
    QTest::newRow("bad account") << QStringList{"--account", "x"} << "account number";
    QTest::newRow("port missing") << QStringList{"--all", "--smtp", "localhost"} << "HOST:PORT";
    // 70000 lies beyond the largest TCP port, 65535.
    QTest::newRow("port out of range") << QStringList{"--all", "--smtp", "localhost:70000"} << "HOST:PORT";
    QTest::newRow("unknown security")
        << QStringList{"--all", "--smtp-security", "ssl"} << "none, starttls or tls";
    QTest::newRow("both modes") << QStringList{"--all", "--advance", "--arrears"} << "exclude";
    QTest::newRow("months") << QStringList{"--all", "--months", "2"} << "--months";
    // A sender carrying CR LF and a second header is refused as not an address.
    QTest::newRow("bad sender") << QStringList{"--all", "--smtp", "localhost:25", "--from",
                                               "kassa@example.org\r\nBcc: x@example.org"}
                                << "not an address";
}

void TestNoticeMailing::korvelctlRefusesBadArguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // No SMTP server runs here; the arguments alone must make korvelctl fail with a nonzero
    // status.
    const auto r = testsupport::korvelctl(
        QStringList{QStringLiteral("mail-notices"), QStringLiteral("--database"), m_db->name()} + args);
    QVERIFY2(r.status != 0, qPrintable(r.output()));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// QTEST_MAIN runs initTestCase and then every private slot in declaration order. The moc include
// after it is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestNoticeMailing)
#include "test_notice_mailing.moc"
