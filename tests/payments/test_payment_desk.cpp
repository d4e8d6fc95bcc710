// Money at the desk in F7: amounts read whole, the window ready for the next account after a
// refusal, a payment whose COMMIT answer was lost, a subscriber another session holds.
#include "payments/core/payment_desk.h"
#include "payments/core/payment_recorder.h"
#include "payments/windows/install_payment_windows.h"
#include "payments/windows/payment_entry_window.h"
#include "platform/money/money.h"
#include "platform/ui/statement_wait.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using money::Money;
using shell::CommandId;
using testsupport::child;
using testsupport::WindowHarness;
using namespace testsupport::literals;

namespace {

const qint64 kAccount = 100245;

} // namespace

class TestPaymentDesk : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;
    payments::PaymentWindows w{};

    Money paid(qint64 account) {
        return *Money::parse(
            h->scalar("select summa::text from korvel.abonenti where id_abonenta=:a", {{"a", account}})
                .toString());
    }
    qint64 payments() { return h->count("select count(*) from korvel.oplata"); }

    // Subscriber 100245 with the place's tariff and 500,00 paid.
    void fill() {
        auto f = h->fixture();
        auto a = f.subscriberIn(f.place());
        a.account = kAccount;
        a.summa = 500_rub;
        f.subscriber(a);
    }

private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        w = payments::installPaymentWindows(*h->context);
    }
    void cleanup() { h.reset(); }

    // Amounts typed or pasted into F7: the nine digits are counted without the blanks of the
    // groups, what does not fit is refused whole, and an amount above the subscriber's debt and
    // the fee of the settings' months (a year unless set; 0 never asks) asks first (answer -1: no
    // question expected).
    void typedAmounts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("field"); // the amount field before Enter
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<int>("ceilingMonths"); // the workstation's setting; -1: as installed
        QTest::newRow("grouped") << "123 456,78"
                                 << ""
                                 << "123 456,78" << 1 << "123456.78" << -1;
        QTest::newRow("grouped, nine digits") << "1 234 567,89"
                                              << ""
                                              << "1 234 567,89" << 1 << "1234567.89" << -1;
        QTest::newRow("pasted grouped") << ""
                                        << "123 456,78"
                                        << "123 456,78" << 1 << "123456.78" << -1;
        QTest::newRow("tenth digit refused, not cut") << "1 234 567,891"
                                                      << ""
                                                      << "1 234 567,89" << 1 << "1234567.89" << -1;
        QTest::newRow("paste too long refused whole") << "12"
                                                      << "34567890,12"
                                                      << "12" << -1 << "12.00" << -1;
        QTest::newRow("large amount, No") << "78100011"
                                          << ""
                                          << "78100011" << 0 << "" << -1;
        QTest::newRow("within the ceiling asks nothing") << "4 999,99"
                                                         << ""
                                                         << "4 999,99" << -1 << "4999.99" << -1;
        QTest::newRow("large amount, a longer ceiling still asks") << "78100011"
                                                                   << ""
                                                                   << "78100011" << 0 << "" << 120;
        QTest::newRow("large amount, question switched off") << "78100011"
                                                             << ""
                                                             << "78100011" << -1 << "78100011.00" << 0;
    }
    void typedAmounts() {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, field);
        QFETCH(int, answer);
        QFETCH(QString, recorded);
        QFETCH(int, ceilingMonths);
        fill();
        if (ceilingMonths >= 0)
            h->workstation->settings().setPaymentCeilingMonths(ceilingMonths);
        QDialog* entry = h->run(CommandId::ManualPayment);
        auto* account = child<QLineEdit>(entry, "DBEditEh3");
        auto* amount = child<QLineEdit>(entry, "DBEditEh2");
        QTest::keyClicks(account, "100245");
        QTest::keyClicks(amount, typed);
        if (!pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(amount, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(amount->text(), field);
        if (answer >= 0)
            h->dialogs.answerQuestion(answer == 1);
        QTest::keyClick(amount, Qt::Key_Return);
        if (answer >= 0) {
            QCOMPARE(h->dialogs.messages().size(), 1);
            QVERIFY2(h->dialogs.takeLastMessage().text.startsWith(QStringLiteral("Записать платеж ")),
                     qPrintable(h->dialogs.takeLastMessage().text));
        }
        QCOMPARE(h->scalar("select coalesce(string_agg(summa_platega::text, ' '), '') from korvel.oplata")
                     .toString(),
                 recorded);
        if (recorded.isEmpty()) {
            QCOMPARE(entry->focusWidget(), account);
            QCOMPARE(account->selectedText(), QStringLiteral("100245"));
        }
    }

    // The connection lost before the payment's COMMIT went out (nothing written) and lost with the
    // COMMIT's answer (written, as its key tells once reconnected): each is said as it is, and a
    // second Enter with the same payment gives exactly one row, asking first where the first is in.
    void entryInDoubt_data() {
        QTest::addColumn<bool>("atCommit");
        QTest::newRow("lost before the write") << false;
        QTest::newRow("lost at COMMIT") << true;
    }
    void entryInDoubt() {
        QFETCH(bool, atCommit);
        h = std::make_unique<WindowHarness>(true);
        w = payments::installPaymentWindows(*h->context);
        fill();
        QDialog* entry = h->run(CommandId::ManualPayment);
        auto* account = child<QLineEdit>(entry, "DBEditEh3");
        auto* amount = child<QLineEdit>(entry, "DBEditEh2");
        QTest::keyClicks(account, "100245");
        QTest::keyClicks(amount, "44,44");
        std::unique_ptr<db::Session> other;
        if (atCommit)
            h->cutter->cutNextCommit();
        else
            other = h->stopServer();
        QTest::keyClick(amount, Qt::Key_Return);
        if (!atCommit)
            h->serverBack();
        QCOMPARE(h->cutter->cut(), atCommit);
        QCOMPARE(h->dialogs.messages().size(), 1);
        const QString text = h->dialogs.takeLastMessage().text;
        QCOMPARE(payments(), atCommit ? 1 : 0);
        if (atCommit) {
            // The payment's key, looked up once reconnected: it is there.
            const qint64 id = h->scalar("select oplata_id from korvel.oplata").toLongLong();
            QCOMPARE(text, payments::PaymentDesk::recordedAfterDoubtText(id));
            QVERIFY(amount->text().isEmpty());
        } else {
            QVERIFY2(text.startsWith(payments::PaymentRecorder::notWrittenText()), qPrintable(text));
            QCOMPARE(amount->text(), QStringLiteral("44,44"));
        }
        QCOMPARE(account->text(), QStringLiteral("100245"));
        QCOMPARE(entry->focusWidget(), account);

        // The cashier presses Enter again with the same payment.
        if (amount->text().isEmpty())
            QTest::keyClicks(amount, "44,44");
        if (atCommit)
            h->dialogs.answerQuestion(false);
        QTest::keyClick(amount, Qt::Key_Return);
        if (atCommit) {
            QCOMPARE(h->dialogs.takeMessages().size(), 2);
            const QString asked = h->dialogs.takeLastMessage().text;
            QVERIFY2(asked.startsWith(QStringLiteral("Платеж уже записан: л. счет 100245, 44,44 руб. (№")),
                     qPrintable(asked));
        }
        QCOMPARE(payments(), 1);
        QCOMPARE(paid(kAccount), 544.44_rub);
    }

    // Another session holds the subscriber's row: the payment comes back within the lock
    // time-out with its message, or at once on "Отмена" of the waiting window, writing nothing.
    void entryWhileRowLocked_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("lock time-out") << false;
        QTest::newRow("Отмена in the waiting window") << true;
    }
    void entryWhileRowLocked() {
        QFETCH(bool, cancel);
        fill();
        auto other = h->database.connect();
        other->exec("begin");
        other->exec("select 1 from korvel.abonenti where id_abonenta = 100245 for update");
        h->session().setParameter("lock_timeout", cancel ? "0" : "300");
        ui::StatementWait wait(h->session());
        QTimer clicker;
        bool clicked = false;
        if (cancel) {
            connect(&clicker, &QTimer::timeout, [&] {
                if (!clicked && wait.window() && wait.window()->isVisible()) {
                    clicked = true;
                    QTest::mouseClick(child<QPushButton>(wait.window(), "CancelStatement"), Qt::LeftButton);
                }
            });
            clicker.start(50);
        }
        QDialog* entry = h->run(CommandId::ManualPayment);
        QTest::keyClicks(child<QLineEdit>(entry, "DBEditEh3"), "100245");
        QTest::keyClicks(child<QLineEdit>(entry, "DBEditEh2"), "350");
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(child<QLineEdit>(entry, "DBEditEh2"), Qt::Key_Return);
        // The window waits for the answer as a state of its own; the test waits for it to end.
        QTRY_VERIFY(!ui::StatementWait::busy(h->session()));
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(clicked, cancel);
        QCOMPARE(h->dialogs.messages().size(), 1);
        const QString text = h->dialogs.takeLastMessage().text;
        if (cancel)
            QVERIFY2(text.startsWith(QStringLiteral("Запрос прерван; ничего не записано")), qPrintable(text));
        else
            QCOMPARE(text, payments::PaymentRecorder::busyText() + QStringLiteral(" (л. счет 100245)"));
        QVERIFY(!wait.window() || !wait.window()->isVisible());
        other->exec("rollback");
        QCOMPARE(payments(), 0);
        QCOMPARE(paid(kAccount), 500_rub);
        QCOMPARE(entry->focusWidget(), child<QLineEdit>(entry, "DBEditEh3"));
    }

    // F7 opens placed as a dialog is, over the window it belongs to (or the screen's middle),
    // not in the screen's corner where it was made, although its title widens it.
    void opensPlaced() {
        QDialog* entry = h->run(CommandId::ManualPayment);
        QVERIFY(entry->isVisible());
        QWidget* over = entry->parentWidget() ? entry->parentWidget()->window() : nullptr;
        const QRect around = over ? over->frameGeometry() : entry->screen()->availableGeometry();
        QVERIFY2(entry->pos() != QPoint(0, 0), "in the corner");
        const QPoint offset = entry->frameGeometry().center() - around.center();
        QVERIFY2(offset.manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    // The next payment typed ahead while the last one waits for a held row: its keys never press
    // the waiting window's "Отмена"; once the first payment is recorded they go, in order, to F7,
    // and its Enter records the second one.
    void typedAheadWhileWaiting() {
        fill();
        auto other = h->database.connect();
        other->exec("begin");
        other->exec("select 1 from korvel.abonenti where id_abonenta = 100245 for update");
        h->session().setParameter("lock_timeout", "0");
        ui::StatementWait wait(h->session());
        QTimer typer;
        bool typed = false;
        connect(&typer, &QTimer::timeout, [&] {
            if (typed || !wait.window() || !wait.window()->isVisible())
                return;
            typed = true;
            QWidget* window = wait.window();
            QTest::keyClicks(window, "100245");
            QTest::keyClick(window, Qt::Key_Tab);
            QTest::keyClicks(window, "78");
            QTest::keyClick(window, Qt::Key_Return);
            other->exec("rollback");
        });
        typer.start(50);
        QDialog* entry = h->run(CommandId::ManualPayment);
        // The cashier's window has the keyboard, as on the desk.
        entry->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), entry);
        QTest::keyClicks(child<QLineEdit>(entry, "DBEditEh3"), "100245");
        QTest::keyClicks(child<QLineEdit>(entry, "DBEditEh2"), "350");
        QTest::keyClick(child<QLineEdit>(entry, "DBEditEh2"), Qt::Key_Return);
        QTRY_VERIFY(typed);
        QTRY_VERIFY(!ui::StatementWait::busy(h->session()));
        QCOMPARE(payments(), 2);
        QCOMPARE(
            h->scalar("select string_agg(summa_platega::text, ' ' order by oplata_id) from korvel.oplata")
                .toString(),
            QStringLiteral("350.00 78.00"));
        QCOMPARE(paid(kAccount), 928_rub);
        QVERIFY(h->takeMessageTexts().isEmpty());
        QCOMPARE(entry->focusWidget(), child<QLineEdit>(entry, "DBEditEh3"));
    }

    // After a refusal the focus is back in the account, its text selected: the next account typed
    // replaces it instead of joining the amount.
    void nextAccountAfterRefusal() {
        fill();
        QDialog* entry = h->run(CommandId::ManualPayment);
        auto* account = child<QLineEdit>(entry, "DBEditEh3");
        auto* amount = child<QLineEdit>(entry, "DBEditEh2");
        QTest::keyClicks(account, "999");
        QTest::keyClicks(amount, "78");
        QTest::keyClick(amount, Qt::Key_Return);
        QVERIFY(h->dialogs.expectMessage(payments::PaymentEntryWindow::notRegisteredText()));
        QTest::keyClicks(entry->focusWidget(), "100245");
        QTest::keyClick(entry->focusWidget(), Qt::Key_Return);
        QCOMPARE(h->scalar("select id_abonenta || ' ' || summa_platega from korvel.oplata").toString(),
                 QStringLiteral("100245 78.00"));
    }
};

QTEST_MAIN(TestPaymentDesk)
#include "test_payment_desk.moc"
