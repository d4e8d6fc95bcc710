// The window "Рассылка квитанций" and the mail settings dialog, driven by clicks and keys against
// a local SMTP server: the choice and its count, the progress and the result list, "Отмена" and
// Escape while a message is in hand, and the password kept apart from dat.ini.
#include "mailing/core/mail_settings.h"
#include "mailing/core/mailing_claims.h"
#include "mailing/windows/install_mailing_windows.h"
#include "mailing/windows/mail_settings_dialog.h"
#include "mailing/windows/mailing_window.h"
#include "tests/mailing/smtp_test_server.h"
#include "tests/support/held_table_job.h"
#include "tests/support/test_files.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using shell::CommandId;
using testsupport::child;
using namespace testsupport::literals;

namespace {

// A workstation on a register of two cities: the first city's entrance has A and C with
// addresses and B without one; the second city's has D with an address. The mailing window
// installed, its settings on the given server.
struct Station {
    explicit Station(const mailtest::ServerOptions& options = {}) : server(options) { fill(); }
    // The workstation's connections through a gate (h.gate).
    explicit Station(testsupport::WindowHarness::ThroughGate gate) : h(gate) { fill(); }
    void fill() {
        auto f = h.fixture();
        const auto first = f.place(0_rub), second = f.place(0_rub);
        const auto add = [&](const testsupport::Fixture::Place& p, int apartment, const QString& address) {
            auto s = testsupport::Fixture::subscriberIn(p);
            s.apartment = apartment;
            s.dolg = 100_rub * apartment;
            const qint64 account = f.subscriber(s);
            h.session().exec(QStringLiteral("update korvel.abonenti set e_mail = :m where id_abonenta = :id"),
                             {{QStringLiteral("m"), address.isEmpty() ? QVariant() : QVariant(address)},
                              {QStringLiteral("id"), account}});
            return account;
        };
        a = add(first, 1, QStringLiteral("a@example.org"));
        b = add(first, 2, QString());
        c = add(first, 3, QStringLiteral("c@example.org"));
        d = add(second, 1, QStringLiteral("d@example.org"));
        h.session().exec(
            QStringLiteral("insert into korvel.dann(nazvanie, r_shet, k_shet, bank, bik, inn, tel) "
                           "values ('ООО ДОМОФОН', '40702810900000000001', '30101810400000000225', "
                           "'ПАО СБЕРБАНК', '044525225', '5050505050', '123-45-67')"));
        testsupport::copyReportTemplates(h.workstation->reportDir());
        mailing::writeMailSettings(h.workstation->settings().file(), server.settings());
        passwordFile = h.dir.filePath(QStringLiteral("config/korvel/smtp-password"));
        mailing::MailingLinks links;
        links.selection = shell::SubscriberSelection{[this] { return selected; }, [] {}};
        links.administrator = &administrator;
        windows = mailing::installMailingWindows(*h.context, links, passwordFile);
        h.workstation->openLists();
    }
    ~Station() {
        if (windows.mailing && windows.mailing->isSending())
            server.release();
    }

    QDialog* open() { return h.run(CommandId::MailNotices); }
    QString count() { return child<QLabel>(windows.mailing, "Label1")->text(); }
    QString totals() { return child<QLabel>(windows.mailing, "Label2")->text(); }
    void click(const char* name) {
        QWidget* w = child<QWidget>(windows.mailing, name);
        QVERIFY2(w && w->isEnabled(), name);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center() - QPoint(w->width() / 2 - 8, 0));
    }
    bool waitUntilDone() {
        auto* send = child<QPushButton>(windows.mailing, "BitBtn1");
        return QTest::qWaitFor([&] { return !windows.mailing->isSending() && send->isEnabled(); }, 120000);
    }
    // The result list as "account|address|result" lines.
    QStringList results() {
        QStringList out;
        auto* list = child<QTreeWidget>(windows.mailing, "ResultList");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = list->topLevelItem(i);
            out << it->text(0) + '|' + it->text(1) + '|' + it->text(2);
        }
        return out;
    }
    QDate mailedOn(qint64 account) {
        return h
            .scalar(QStringLiteral("select data_rassilki from korvel.abonenti where id_abonenta = :id"),
                    {{QStringLiteral("id"), account}})
            .toDate();
    }

    shell::AdministratorMode administrator; // the windows below refer to it
    testsupport::WindowHarness h;
    mailtest::SmtpTestServer server;
    mailing::MailingWindows windows{};
    QString passwordFile;
    QList<qint64> selected;
    qint64 a = 0, b = 0, c = 0, d = 0;
};

} // namespace

class TestMailingWindow : public QObject {
    Q_OBJECT
private slots:
    void choiceCountsAndSends();
    void cancelKeepsWhatWent();
    void refusedWhileAnotherMailingRuns();
    void preparationWaitsApart_data();
    void preparationWaitsApart();
    void settingsKeepThePasswordApart();
    void claimsConnectWhileTheWindowTurns();
};

void TestMailingWindow::choiceCountsAndSends() {
    mailtest::ServerOptions options;
    options.refuse = {QStringLiteral("c@example.org")};
    Station s(options);
    QVERIFY2(s.server.error().isEmpty(), qPrintable(s.server.error()));
    QDialog* w = s.open();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Рассылка квитанций"));
    // The current entrance of the main window: the first city's.
    QCOMPARE(s.count(), QStringLiteral("Абонентов: 3, с адресом: 2, к отправке: 2"));
    s.click("RadioButton3");
    QCOMPARE(s.count(), QStringLiteral("Абонентов: 4, с адресом: 3, к отправке: 3"));
    s.click("RadioButton4");
    QCOMPARE(s.count(), QStringLiteral("Не выбрано ни одного абонента."));
    QVERIFY(!child<QPushButton>(w, "BitBtn1")->isEnabled());
    s.selected = {s.d, s.b};
    s.click("RadioButton3");
    s.click("RadioButton4");
    QCOMPARE(s.count(), QStringLiteral("Абонентов: 2, с адресом: 1, к отправке: 1"));
    // The second city, chosen in the list by key.
    s.click("RadioButton2");
    auto* cities = child<QComboBox>(w, "ComboBox1");
    QCOMPARE(cities->count(), 2);
    cities->setFocus();
    QTest::keyClick(cities, Qt::Key_Down);
    QCOMPARE(s.count(), QStringLiteral("Абонентов: 1, с адресом: 1, к отправке: 1"));

    s.click("RadioButton1");
    QTest::keyClick(w, Qt::Key_Return); // "Отправить" is the window's default
    QVERIFY(s.waitUntilDone());
    const QString a = QString::number(s.a), b = QString::number(s.b), c = QString::number(s.c);
    const QStringList results = s.results();
    QCOMPARE(results.size(), 3);
    QCOMPARE(results[0], a + QStringLiteral("|a@example.org|отправлено"));
    QCOMPARE(results[1], b + QStringLiteral("|—|пропущено: нет адреса"));
    QVERIFY2(results[2].startsWith(c + QStringLiteral("|c@example.org|ошибка: сервер отклонил письмо")),
             qPrintable(results[2]));
    QCOMPARE(s.totals(), QStringLiteral("Отправлено: 1, пропущено: 1 (без адреса: 1), ошибок: 1"));
    auto* progress = child<QProgressBar>(w, "ProgressBar1");
    QCOMPARE(progress->value(), progress->maximum());
    QCOMPARE(s.mailedOn(s.a), QDate::currentDate());
    QVERIFY(!s.mailedOn(s.c).isValid());
    QCOMPARE(s.server.received().size(), 1);
    // A is mailed this month now; asking again counts it in.
    QCOMPARE(s.count(), QStringLiteral("Абонентов: 3, с адресом: 2, к отправке: 1"));
    s.click("CheckBox1");
    QCOMPARE(s.count(), QStringLiteral("Абонентов: 3, с адресом: 2, к отправке: 2"));
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
}

void TestMailingWindow::cancelKeepsWhatWent() {
    mailtest::ServerOptions options;
    options.hold = true;
    Station s(options);
    QVERIFY2(s.server.error().isEmpty(), qPrintable(s.server.error()));
    QDialog* w = s.open();
    s.click("RadioButton3");
    QCOMPARE(s.count(), QStringLiteral("Абонентов: 4, с адресом: 3, к отправке: 3"));
    s.click("BitBtn1");
    QTRY_COMPARE_WITH_TIMEOUT(s.server.arrived(), 1, 60000);
    QVERIFY(s.windows.mailing->isSending());
    QVERIFY(!child<QPushButton>(w, "BitBtn4")->isEnabled()); // no closing while it sends
    // Escape does not close a window that sends: it cancels, after the message in hand.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QCOMPARE(s.totals(), QStringLiteral("Отправка прерывается..."));
    s.server.release();
    QVERIFY(s.waitUntilDone());
    QVERIFY(w->isVisible());
    const QStringList results = s.results();
    QCOMPARE(results.size(), 4);
    QCOMPARE(results[0], QString::number(s.a) + QStringLiteral("|a@example.org|отправлено"));
    QCOMPARE(results[1], QString::number(s.b) + QStringLiteral("|—|пропущено: нет адреса"));
    QCOMPARE(results[2],
             QString::number(s.c) + QStringLiteral("|c@example.org|не отправлено: отправка отменена"));
    QCOMPARE(results[3],
             QString::number(s.d) + QStringLiteral("|d@example.org|не отправлено: отправка отменена"));
    QCOMPARE(s.totals(), QStringLiteral("Отправлено: 1, пропущено: 1 (без адреса: 1), ошибок: 0, "
                                        "не отправлено после отмены: 2"));
    auto* progress = child<QProgressBar>(w, "ProgressBar1");
    QVERIFY(progress->value() < progress->maximum());
    QCOMPARE(s.mailedOn(s.a), QDate::currentDate());
    QVERIFY(!s.mailedOn(s.c).isValid());
    QVERIFY(!s.mailedOn(s.d).isValid());
    QCOMPARE(s.server.received().size(), 1);
    // The rest go on the next mailing; the one sent is left out.
    QCOMPARE(s.count(), QStringLiteral("Абонентов: 4, с адресом: 3, к отправке: 2"));
}

// Another mailing of the register (cron, another workstation) holds the lock: "Отправить" says
// so and sends nothing; once it has ended, the mailing goes.
void TestMailingWindow::refusedWhileAnotherMailingRuns() {
    Station s;
    QVERIFY2(s.server.error().isEmpty(), qPrintable(s.server.error()));
    auto other = std::make_unique<mailing::MailingClaims>(s.h.session().openReader(), QDate::currentDate());
    QVERIFY(other->lock());
    QDialog* w = s.open();
    s.click("RadioButton3");
    s.click("BitBtn1");
    QVERIFY(s.h.dialogs.expectMessage(mailing::MailingClaims::busyText()));
    QVERIFY(!s.windows.mailing->isSending());
    QCOMPARE(s.server.received().size(), 0);
    QVERIFY(!s.mailedOn(s.a).isValid());
    other.reset();
    s.click("BitBtn1");
    QVERIFY(s.waitUntilDone());
    QCOMPARE(s.server.received().size(), 3);
    QTest::keyClick(w, Qt::Key_Escape);
}

// The notices of a count or of a mailing whose statement has to wait (another connection holds
// the subscribers locked) are prepared behind the progress window while the event loop turns.
// When the lock goes, the count and the mailing are what they are without a wait; Escape on the
// progress window breaks the statement off: nothing is counted or sent, nothing stored, and no
// message is shown.
void TestMailingWindow::preparationWaitsApart_data() {
    QTest::addColumn<bool>("send");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("count, the lock goes") << false << false;
    QTest::newRow("count, Escape") << false << true;
    QTest::newRow("send, the lock goes") << true << false;
    QTest::newRow("send, Escape") << true << true;
}

void TestMailingWindow::preparationWaitsApart() {
    QFETCH(bool, send);
    QFETCH(bool, cancel);
    Station s;
    QVERIFY2(s.server.error().isEmpty(), qPrintable(s.server.error()));
    QDialog* w = s.open();
    if (send)
        s.click("RadioButton3");
    testsupport::HeldTableJob held(s.h.session(), QStringLiteral("korvel.abonenti"),
                                   cancel ? testsupport::HeldTableJob::Answer::Escape
                                          : testsupport::HeldTableJob::Answer::Release);
    held.run([&] { s.click(send ? "BitBtn1" : "RadioButton3"); });
    QVERIFY(held.jobShown());
    QVERIFY2(held.ticksBefore() >= 10, qPrintable(QString::number(held.ticksBefore())));
    if (cancel)
        held.release();
    if (!send) {
        QCOMPARE(s.count(), cancel ? QStringLiteral("Абоненты не подсчитаны: подсчёт отменён.")
                                   : QStringLiteral("Абонентов: 4, с адресом: 3, к отправке: 3"));
        QVERIFY(child<QPushButton>(w, "BitBtn1")->isEnabled());
    } else if (cancel) {
        QVERIFY(!s.windows.mailing->isSending());
        QVERIFY(s.results().isEmpty());
        QVERIFY(child<QPushButton>(w, "BitBtn1")->isEnabled());
    } else {
        QVERIFY(s.waitUntilDone());
        QCOMPARE(s.results().size(), 4);
    }
    QCOMPARE(s.server.received().size(), send && !cancel ? 3 : 0);
    QCOMPARE(s.mailedOn(s.a), send && !cancel ? QDate::currentDate() : QDate());
    QVERIFY(s.h.dialogs.messages().isEmpty());
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
}

void TestMailingWindow::settingsKeepThePasswordApart() {
    Station s;
    QDialog* w = s.open();
    // Only the administrator changes the mail settings.
    QVERIFY(!child<QPushButton>(w, "BitBtn3")->isEnabled());
    QTest::keyClick(w, Qt::Key_Escape);
    s.administrator.enter();
    w = s.open();
    s.click("BitBtn3");
    QDialog* dialog = s.h.dialogs.modalWindows().last();
    QCOMPARE(dialog, static_cast<QDialog*>(s.windows.settings));
    QVERIFY(dialog->isVisible());
    auto* host = child<QLineEdit>(dialog, "Edit1");
    QCOMPARE(host->text(), QStringLiteral("127.0.0.1"));
    testsupport::retype(host, QStringLiteral("smtp.example.org"));
    testsupport::retype(child<QLineEdit>(dialog, "Edit2"), QStringLiteral("kassa"));
    testsupport::retype(child<QLineEdit>(dialog, "Edit3"), QStringLiteral("секрет-42"));
    // A sender that is no address is refused, and nothing is stored.
    testsupport::retype(child<QLineEdit>(dialog, "Edit4"), QStringLiteral("kassa@"));
    QTest::keyClick(child<QLineEdit>(dialog, "Edit4"), Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QCOMPARE(s.h.dialogs.takeLastMessage().text, QStringLiteral("Неверный адрес отправителя"));
    QVERIFY(!QFile::exists(s.passwordFile));
    testsupport::retype(child<QLineEdit>(dialog, "Edit4"), QStringLiteral("kassa@example.org"));
    QTest::keyClick(child<QLineEdit>(dialog, "Edit4"), Qt::Key_Return);
    QVERIFY(!dialog->isVisible());

    const mailing::MailSettings stored = mailing::readMailSettings(s.h.workstation->settings().file());
    QCOMPARE(stored.host, QStringLiteral("smtp.example.org"));
    QCOMPARE(stored.user, QStringLiteral("kassa"));
    QCOMPARE(stored.fromAddress, QStringLiteral("kassa@example.org"));
    QFile ini(s.h.workstation->settings().file().path());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(!QString::fromUtf8(ini.readAll()).contains(QStringLiteral("секрет")));
    QCOMPARE(QFile::permissions(s.passwordFile),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(mailing::readPassword(s.passwordFile), QStringLiteral("секрет-42"));
}

// The mailing's claims hold the register's lock on a connection of their own, made off the
// window's thread: while the server keeps that connection waiting, the event loop turns on, and
// the mailing goes once it is let through.
void TestMailingWindow::claimsConnectWhileTheWindowTurns() {
    Station s{testsupport::WindowHarness::ThroughGate{}};
    QVERIFY2(s.server.error().isEmpty(), qPrintable(s.server.error()));
    QDialog* w = s.open();
    s.click("RadioButton3");
    QCOMPARE(s.count(), QStringLiteral("Абонентов: 4, с адресом: 3, к отправке: 3"));
    // Turns counted while a connection waits at the gate; after twenty the gate opens for good.
    s.h.gate->close();
    int turns = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (turns < 20 && s.h.gate->waiting() > 0 && ++turns == 20)
            s.h.gate->open();
    });
    tick.start(0);
    s.click("BitBtn1");
    QVERIFY(s.waitUntilDone());
    tick.stop();
    QCOMPARE(turns, 20);
    QCOMPARE(s.server.received().size(), 3);
    QVERIFY2(s.h.dialogs.messages().isEmpty(), qPrintable(s.h.takeMessageTexts().join('\n')));
    QTest::keyClick(w, Qt::Key_Escape);
}

QTEST_MAIN(TestMailingWindow)
#include "test_mailing_window.moc"
