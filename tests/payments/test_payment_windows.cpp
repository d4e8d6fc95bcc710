// The payment entry window, the payments journal and the archives window driven through their
// controls on a real database.
#include "billing/clock.h"
#include "payments/windows/archives_window.h"
#include "payments/windows/install_payment_windows.h"
#include "payments/windows/payment_entry_window.h"
#include "payments/windows/payments_journal_window.h"
#include "platform/money/money.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/statement_wait.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <optional>

using money::Money;
using shell::CommandId;
using testsupport::child;
using testsupport::retype;
using testsupport::WindowHarness;
using namespace testsupport::literals;

namespace {

// Account numbers given to the two subscribers that fill registers; the entry cases type them as
// text, so a change here must be matched in strings such as "100245" and "100246".
const qint64 kAccount = 100245;
const qint64 kOther = 100246;

// The total as shown, its digit groups read as plain blanks.
QString totalOf(QWidget* journal) {
    // The window must own a line edit named Edit3, or findChild gives null; U+00A0 is the no-break
    // space, so an expectation like "1 500,50" can be written with an ordinary blank.
    return journal->findChild<QLineEdit*>(QStringLiteral("Edit3"))
        ->text()
        .replace(QChar(0x00A0), QLatin1Char(' '));
}

// visualRect is in viewport coordinates, so the click goes to the viewport at the centre of the
// row's first cell; this makes the row current, and in the journal's side grids that also changes
// the filter.
void clickRow(ui::DbGrid* grid, int row) {
    const QRect r = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

// Each private slot is a QtTest case; init builds a new WindowHarness and installs the payment
// windows before every case, and cleanup drops it, so no case sees another's rows or window state.
class TestPaymentWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;
    payments::PaymentWindows w{};
    // Set by fill to the place both subscribers share; journalListChoices reuses it for a third
    // subscriber.
    testsupport::Fixture::Place place{};

    // Reads summa as text and parses it with Money so comparisons are exact decimals; the
    // dereference assumes the account exists and the text parses. After 150,50 is paid on 500 it
    // yields 650,50.
    Money paid(qint64 account) {
        return *Money::parse(
            h->scalar("select summa::text from korvel.abonenti where id_abonenta=:a", {{"a", account}})
                .toString());
    }
    // Counts every row of korvel.oplata, whatever the account, so a refused payment shows as an
    // unchanged count.
    qint64 payments() { return h->count("select count(*) from korvel.oplata"); }

    // Registers the two subscribers (summa 500 and 0) in one entrance; with payments, six of them:
    // 100, 200, 300 from the first, 400, 500, 600 from the second.
    void fill(bool withPayments) {
        auto f = h->fixture();
        place = f.place();
        // Both subscribers come from the same place; the second differs by apartment 2 and keeps
        // the fixture's default summa.
        auto a = f.subscriberIn(place);
        a.account = kAccount;
        a.fio = "О'НИЛ Д.";
        a.summa = 500_rub;
        f.subscriber(a);
        auto b = f.subscriberIn(place);
        b.account = kOther;
        b.apartment = 2;
        b.fio = "ПЕТРОВ П.П.";
        f.subscriber(b);
        if (!withPayments)
            return;
        // The first payment falls on the leap day and the next on the day after, which the date
        // cases rely on; the last one's lowercase "банк" and half rouble keep it apart from "Банк"
        // and make the whole-register total end in ,50.
        f.payment(kAccount, QDate(2016, 2, 29), 100_rub, "Банк");
        f.payment(kAccount, QDate(2016, 3, 1), 200_rub, "Офис");
        f.payment(kAccount, QDate(2016, 3, 15), 300_rub, "Банк");
        f.payment(kOther, QDate(2016, 3, 1), 400_rub, "Банк");
        f.payment(kOther, QDate(2016, 4, 1), 500_rub, "Почта");
        f.payment(kOther, QDate(2016, 4, 2), 600.5_rub, "банк");
    }

private slots:
    void init() {
        // installPaymentWindows registers the windows with the harness context, so it must run
        // after the harness exists.
        h = std::make_unique<WindowHarness>();
        w = payments::installPaymentWindows(*h->context);
    }
    void cleanup() { h.reset(); }

    // Two payments typed as the operator types them: Enter records exactly one, the date and the
    // place stay for the next, and each payment, once committed, is announced with its account.
    void entryWholeFlow() {
        // Pins the program's today for this scope; the entry window takes its default date from
        // it, as checked below.
        const billing::Clock::Pin leapDay(QDate(2016, 2, 29));
        fill(false);
        h->workstation->openLists();
        db::DataSet& subscribers = h->workstation->subscribers();
        // announced records each subscribersChanged with its account list; reloaded counts full
        // resets of the main list, expected to stay at 0 because only changed rows are re-read.
        QSignalSpy announced(h->workstation.get(), &shell::Workstation::subscribersChanged);
        QSignalSpy reloaded(&subscribers, &db::DataSet::rowsReset);
        QDialog* entry = h->run(CommandId::ManualPayment);
        QCOMPARE(entry, static_cast<QDialog*>(w.entry));
        QCOMPARE(entry->windowTitle(), QStringLiteral("Ввод оплаты"));
        auto* account = child<QLineEdit>(entry, "DBEditEh3");
        auto* amount = child<QLineEdit>(entry, "DBEditEh2");
        auto* date = child<ui::DbDateEdit>(entry, "DBDateTimeEditEh1");
        auto* placeBox = child<QComboBox>(entry, "ComboBox1");
        // The window opens with today's date and "Офис" already chosen.
        QCOMPARE(date->nullableDate(), QDate(2016, 2, 29));
        QCOMPARE(placeBox->currentText(), QStringLiteral("Офис"));

        QTest::keyClicks(account, "100245");
        // A comma decimal separator: 500 + 150,50 = 650,50, as checked below.
        QTest::keyClicks(amount, "150,50");
        // Enter in the amount field records the payment, then empties account and amount but keeps
        // the date.
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(payments(), 1);
        QCOMPARE(paid(kAccount), *Money::parse("650,50"));
        QVERIFY(account->text().isEmpty());
        QVERIFY(amount->text().isEmpty());
        QCOMPARE(date->nullableDate(), QDate(2016, 2, 29));
        QCOMPARE(h->scalar("select data_platega from korvel.oplata").toDate(), QDate(2016, 2, 29));

        // Date and place are changed before the second payment; both must survive it.
        date->setNullableDate(QDate(2016, 11, 15));
        // retype replaces the preselected "Офис" rather than appending to it.
        retype(placeBox->lineEdit(), "Касса на Ленина");
        QTest::keyClicks(account, "100245");
        // A dot is accepted as well: 650,50 + 99,99 = 750,49.
        QTest::keyClicks(amount, "99.99");
        // Enter in the place box's editor records too.
        QTest::keyClick(placeBox->lineEdit(), Qt::Key_Return);
        QCOMPARE(payments(), 2);
        QCOMPARE(paid(kAccount), *Money::parse("750,49"));
        // prizn holds the typed place and data_platega the chosen date; joined with a blank they
        // give the expected string.
        QCOMPARE(
            h->scalar("select prizn || ' ' || data_platega from korvel.oplata where summa_platega = 99.99")
                .toString(),
            QStringLiteral("Касса на Ленина 2016-11-15"));
        QCOMPARE(placeBox->currentText(), QStringLiteral("Касса на Ленина"));
        QCOMPARE(date->nullableDate(), QDate(2016, 11, 15));
        QTest::keyClicks(account, "100246");
        QTest::keyClicks(amount, "1");
        // Button1 is the third way to record; kOther starts from 0, so its summa becomes exactly
        // 1.
        QTest::mouseClick(child<QPushButton>(entry, "Button1"), Qt::LeftButton);
        QCOMPARE(payments(), 3);
        QCOMPARE(paid(kOther), *Money::parse("1"));
        QVERIFY(h->dialogs.messages().isEmpty());

        // One announcement per payment, with the payer; the main list re-read just that row.
        QCOMPARE(announced.count(), 3);
        // The first argument of each emission is the list of account ids whose rows changed, one
        // id per payment here.
        QCOMPARE(announced[0][0].value<QList<qint64>>(), QList<qint64>{kAccount});
        QCOMPARE(announced[1][0].value<QList<qint64>>(), QList<qint64>{kAccount});
        QCOMPARE(announced[2][0].value<QList<qint64>>(), QList<qint64>{kOther});
        // No reset: the two rows were updated in place, which locate and fieldMoney confirm below.
        QCOMPARE(reloaded.count(), 0);
        QVERIFY(subscribers.locate("id_abonenta", kAccount));
        QCOMPARE(subscribers.fieldMoney("summa"), Money::parse("750,49"));
        QVERIFY(subscribers.locate("id_abonenta", kOther));
        QCOMPARE(subscribers.fieldMoney("summa"), Money::parse("1"));
        // Escape hides the window and records nothing.
        QTest::keyClick(entry, Qt::Key_Escape);
        QVERIFY(!entry->isVisible());
        QCOMPARE(announced.count(), 3); // closing changed nothing
    }

    // The F7 window only records the payment: the main list's row of the payer is re-read by the
    // workstation when the payment's unit of work commits, and a payment the server refuses
    // after the paid sum was raised (its row in the register refused) leaves the row as it was.
    void entryRefreshesMainRowOnCommitOnly() {
        const billing::Clock::Pin day(QDate(2016, 3, 10));
        fill(false);
        // A trigger makes the server refuse any payment of exactly 13 while accepting others, so a
        // failing insert can be produced on demand.
        h->session().execScript(QStringLiteral(
            "create function korvel.refuse_13() returns trigger language plpgsql as $$ begin "
            "if new.summa_platega = 13 then raise exception 'refused'; end if; return new; end $$;"
            "create trigger refuse_13 before insert on korvel.oplata for each row "
            "execute function korvel.refuse_13();"));
        h->workstation->openLists();
        db::DataSet& subscribers = h->workstation->subscribers();
        // The payer's row is made current in the list before the refresh is checked.
        QVERIFY(subscribers.locate("id_abonenta", kAccount));
        QSignalSpy announced(h->workstation.get(), &shell::Workstation::subscribersChanged);
        QSignalSpy reloaded(&subscribers, &db::DataSet::rowsReset);
        QDialog* entry = h->run(CommandId::ManualPayment);
        auto* account = child<QLineEdit>(entry, "DBEditEh3");
        auto* amount = child<QLineEdit>(entry, "DBEditEh2");

        QTest::keyClicks(account, "100245");
        QTest::keyClicks(amount, "13");
        QTest::keyClick(amount, Qt::Key_Return);
        // The server's error text reaches the operator in one message.
        QCOMPARE(h->dialogs.messages().size(), 1);
        QVERIFY(h->dialogs.takeLastMessage().text.contains(QStringLiteral("refused")));
        // The refused payment leaves summa at 500 and emits no announcement.
        QCOMPARE(paid(kAccount), *Money::parse("500"));
        QCOMPARE(announced.count(), 0);

        // retype because the refused values are still in the fields.
        retype(account, "100245");
        retype(amount, "20,25");
        QTest::keyClick(amount, Qt::Key_Return);
        // The message getters are read several times in a row elsewhere in this file without the
        // count shrinking, so this single message is the refusal: the accepted payment adds none.
        QCOMPARE(h->dialogs.takeMessages().size(), 1);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced[0][0].value<QList<qint64>>(), QList<qint64>{kAccount});
        QCOMPARE(reloaded.count(), 0); // just the payer's row
        QVERIFY(subscribers.locate("id_abonenta", kAccount));
        // 500 + 20,25 = 520,25, read from the list's row with no reset.
        QCOMPARE(subscribers.fieldMoney("summa"), Money::parse("520,25"));
    }

    // Each row pairs a typed account and amount with the expected error; an unregistered account
    // and a twenty-digit one, too long for a 64-bit integer, get the same text.
    void entryRefusals_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::newRow("no account") << ""
                                    << "350"
                                    << "Введите лицевой счет";
        QTest::newRow("no amount") << "100245"
                                   << ""
                                   << "Введите сумму платежа";
        QTest::newRow("amount not a number") << "100245"
                                             << "сто"
                                             << "Неверная сумма платежа";
        QTest::newRow("zero") << "100245"
                              << "0,00"
                              << "Неверная сумма платежа";
        QTest::newRow("negative") << "100245"
                                  << "-5"
                                  << "Неверная сумма платежа";
        QTest::newRow("three decimals") << "100245"
                                        << "1,234"
                                        << "Неверная сумма платежа";
        QTest::newRow("two separators") << "100245"
                                        << "1,2,3"
                                        << "Неверная сумма платежа";
        // Blanks inside the amount are refused when they split it into groups of one or two
        // digits.
        QTest::newRow("digit groups of one") << "100245"
                                             << "1 2 3"
                                             << "Неверная сумма платежа";
        QTest::newRow("digit group of two") << "100245"
                                            << "1 50"
                                            << "Неверная сумма платежа";
        QTest::newRow("unknown account")
            << "999"
            << "350"
            << "Данный л. счет не зарегистрирован или \n такая запись в базе уже имеется";
        QTest::newRow("account beyond any number")
            << "99999999999999999999"
            << "350"
            << "Данный л. счет не зарегистрирован или \n такая запись в базе уже имеется";
    }
    void entryRefusals() {
        QFETCH(QString, account);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        fill(false);
        QDialog* entry = h->run(CommandId::ManualPayment);
        // WindowHarness::type puts in the whole string, the empty one included.
        WindowHarness::type(child<QLineEdit>(entry, "DBEditEh3"), account);
        WindowHarness::type(child<QLineEdit>(entry, "DBEditEh2"), amount);
        QTest::keyClick(child<QLineEdit>(entry, "DBEditEh2"), Qt::Key_Return);
        // Exactly one dialog, captioned "Ошибка", and nothing written to the table or the summa.
        QCOMPARE(h->dialogs.messages().size(), 1);
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text, message);
        QCOMPARE(payments(), 0);
        QCOMPARE(paid(kAccount), *Money::parse("500"));
        // The typed payment stays for correction.
        QCOMPARE(child<QLineEdit>(entry, "DBEditEh3")->text(), account);
        QCOMPARE(child<QLineEdit>(entry, "DBEditEh2")->text(), amount);
    }

    // The date typed into the entry window on 10 February 2026, then Enter.
    void entryDates_data() {
        QTest::addColumn<QString>("typed"); // "clear": the date emptied with Delete
        QTest::addColumn<QString>("message");
        QTest::addColumn<QDate>("recorded");
        // Digits go in day, month, year from the start of the field: "05022026" is 5 February
        // 2026.
        QTest::newRow("typed date") << "05022026"
                                    << "" << QDate(2026, 2, 5);
        // An impossible day or month is reported with the digits as typed, slashes between them,
        // and nothing is recorded.
        QTest::newRow("no 31 February") << "31022026"
                                        << "Даты 31/02/2026 не существует: введите дату платежа" << QDate();
        QTest::newRow("no month 13") << "01132026"
                                     << "Даты 01/13/2026 не существует: введите дату платежа" << QDate();
        QTest::newRow("emptied") << "clear"
                                 << "Введите дату платежа" << QDate();
        QTest::newRow("centuries ahead") << "26113444"
                                         << "Дата платежа 26.11.3444 отстоит от сегодняшней (10.02.2026) "
                                            "больше чем на год: платеж не записан"
                                         << QDate();
        // With today 10 February 2026, 11 February 2025 is within a year and recorded, while 1
        // February 2025 is over a year back and refused.
        QTest::newRow("within a year back") << "11022025"
                                            << "" << QDate(2025, 2, 11);
        QTest::newRow("over a year back") << "01022025"
                                          << "Дата платежа 01.02.2025 отстоит от сегодняшней (10.02.2026) "
                                             "больше чем на год: платеж не записан"
                                          << QDate();
    }
    void entryDates() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QDate, recorded);
        // The one-year limit in the messages is measured from this pinned date.
        const billing::Clock::Pin today(QDate(2026, 2, 10));
        fill(false);
        QDialog* entry = h->run(CommandId::ManualPayment);
        auto* amount = child<QLineEdit>(entry, "DBEditEh2");
        auto* date = child<ui::DbDateEdit>(entry, "DBDateTimeEditEh1");
        QTest::keyClicks(child<QLineEdit>(entry, "DBEditEh3"), "100245");
        QTest::keyClicks(amount, "350");
        amount->setFocus();
        QTest::keyClick(amount, Qt::Key_Tab);
        // Tab from the amount must land on the date field; the typing below relies on that focus
        // order.
        QCOMPARE(entry->focusWidget(), static_cast<QWidget*>(date));
        // Home puts the cursor at the start so the digits overwrite the date from the day onward.
        QTest::keyClick(date, Qt::Key_Home);
        if (typed == QLatin1String("clear"))
            QTest::keyClick(date, Qt::Key_Delete);
        else
            QTest::keyClicks(date, typed);
        QTest::keyClick(date, Qt::Key_Return);
        // An empty expected message means no message at all.
        QCOMPARE(h->takeMessageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(payments(), recorded.isValid() ? 1 : 0);
        if (recorded.isValid())
            QCOMPARE(h->scalar("select data_platega from korvel.oplata").toDate(), recorded);
        else
            QCOMPARE(paid(kAccount), *Money::parse("500"));
    }

    // The server gone under each money window: one message naming the lost connection, nothing
    // recorded.
    void entryWithServerStopped() {
        fill(false);
        QDialog* entry = h->run(CommandId::ManualPayment);
        // The server stops after the window is open, so the failure comes on recording; other,
        // returned by stopServer, reads the table once the server is back.
        auto other = h->stopServer();
        QTest::keyClicks(child<QLineEdit>(entry, "DBEditEh3"), "100245");
        QTest::keyClicks(child<QLineEdit>(entry, "DBEditEh2"), "350");
        QTest::keyClick(child<QLineEdit>(entry, "DBEditEh2"), Qt::Key_Return);
        h->serverBack();
        QCOMPARE(h->dialogs.takeMessages().size(), 1);
        QVERIFY2(h->dialogs.takeLastMessage().text.startsWith(
                     QStringLiteral("Связь с сервером базы данных потеряна")),
                 qPrintable(h->dialogs.takeLastMessage().text));
        // Nothing reached the table.
        QCOMPARE(other->exec("select count(*) from korvel.oplata").scalar().toLongLong(), 0);
        // The typed payment stays to be added once the server is back.
        QCOMPARE(child<QLineEdit>(entry, "DBEditEh3")->text(), QStringLiteral("100245"));
    }
    void archiveWithServerStopped() {
        fill(true);
        auto other = h->stopServer();
        // The confirmation is answered yes, so archiving goes as far as the server.
        h->dialogs.answerQuestion(true);
        QVERIFY(h->commands.run(CommandId::ArchiveRegister));
        h->serverBack();
        QCOMPARE(h->dialogs.takeMessages().size(), 2); // the question, then the failure
        // The prefix is 50 characters with its line break, so a length over 60 proves more than
        // ten characters follow it.
        const QString text = h->dialogs.takeLastMessage().text;
        // The message, then what the server (here: the connection library) said.
        QVERIFY2(text.startsWith(QStringLiteral("Ошибка копирования информации в архивную таблицу:\n")) &&
                     text.size() > 60,
                 qPrintable(text));
        // All six payments are still in the register.
        QCOMPARE(other->exec("select count(*) from korvel.oplata").scalar().toLongLong(), 6);
    }
    // Tab leaves a date for the next field and Shift+Tab for the one before, shown or empty, in F7
    // and in the journal's filter; Enter in the journal's account filter applies the filter.
    void tabLeavesDates_data() {
        QTest::addColumn<bool>("journal");
        QTest::addColumn<bool>("empty");
        QTest::newRow("F7, date shown") << false << false;
        QTest::newRow("F7, date emptied") << false << true;
        QTest::newRow("journal, empty date") << true << true;
    }
    void tabLeavesDates() {
        QFETCH(bool, journal);
        QFETCH(bool, empty);
        fill(true);
        QDialog* window = h->run(journal ? CommandId::PaymentsJournal : CommandId::ManualPayment);
        window->activateWindow();
        auto* date = child<ui::DbDateEdit>(window, "DBDateTimeEditEh1");
        QWidget* after = journal ? static_cast<QWidget*>(child<ui::DbDateEdit>(window, "DBDateTimeEditEh2"))
                                 : child<QComboBox>(window, "ComboBox1");
        // With empty set, Delete clears the date first, so leaving it is checked both shown and
        // empty.
        date->setFocus();
        if (empty)
            QTest::keyClick(date, Qt::Key_Delete);
        QTest::keyClick(date, Qt::Key_Tab);
        // after may be a combo box whose inner editor takes the focus, hence the ancestor check.
        QVERIFY2(after->isAncestorOf(window->focusWidget()) || window->focusWidget() == after,
                 qPrintable(window->focusWidget()->objectName()));
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Backtab);
        QVERIFY(window->focusWidget() != date && !date->isAncestorOf(window->focusWidget()));
        if (journal) {
            auto* account = child<QLineEdit>(window, "Edit2");
            QTest::keyClicks(account, "100245");
            QTest::keyClick(account, Qt::Key_Return);
            // Label14 shows the row count: kAccount's three payments.
            QCOMPARE(child<QLabel>(window, "Label14")->text(), QStringLiteral("3"));
        }
    }

    void journalWithServerStopped() {
        fill(true);
        QDialog* journal = h->run(CommandId::PaymentsJournal);
        // The server stops after the journal is open, so the failure comes from applying the
        // filter with BitBtn6.
        auto other = h->stopServer();
        QTest::keyClicks(child<QLineEdit>(journal, "Edit2"), "100245");
        QTest::mouseClick(child<QPushButton>(journal, "BitBtn6"), Qt::LeftButton);
        h->serverBack();
        QCOMPARE(h->dialogs.takeMessages().size(), 1);
        QVERIFY2(h->dialogs.takeLastMessage().text.startsWith(
                     QStringLiteral("Связь с сервером базы данных потеряна")),
                 qPrintable(h->dialogs.takeLastMessage().text));
        QCOMPARE(other->exec("select count(*) from korvel.oplata").scalar().toLongLong(), 6);
    }

    // A second opening of the archives window shows no archive and opens the register on "OK".
    void archivesSecondOpening() {
        fill(true);
        // The archive made below is listed as "11_2016", matching the month and year pinned here.
        billing::Clock::pinServerDate(h->session(), QDate(2016, 11, 15));
        h->dialogs.answerQuestion(true);
        QVERIFY(h->commands.run(CommandId::ArchiveRegister));
        QVERIFY(h->dialogs.expectMessage(QStringLiteral("Архивирование завершено успешно")));
        // A payment added after archiving, so the register is not empty on the second opening.
        h->fixture().payment(kAccount, QDate(2016, 11, 30), 70_rub, "Офис");
        for (int opening = 0; opening < 2; ++opening) {
            QDialog* archives = h->run(CommandId::Archives);
            auto* list = child<ui::DbLookupCombo>(archives, "DBLookupComboboxEh1");
            if (opening == 0) {
                list->setFocus();
                QTest::keyClick(list, Qt::Key_Down);
                QCOMPARE(list->currentText(), QStringLiteral("11_2016"));
            } else {
                // What the list shows is what "OK" opens.
                QCOMPARE(list->currentText(), child<QLineEdit>(archives, "Edit1")->text());
            }
            // Button1 is "OK": the first opening shows the archive, the second the register, with
            // an empty suffix.
            QTest::mouseClick(child<QPushButton>(archives, "Button1"), Qt::LeftButton);
            QCOMPARE(w.journal->archiveSuffix(), opening == 0 ? QStringLiteral("11_2016") : QString());
            // A filter typed but not applied in the archive is gone when the register is shown.
            auto* account = child<QLineEdit>(w.journal, "Edit2");
            auto* name = child<QLineEdit>(w.journal, "Edit1");
            if (opening == 0) {
                // Filters typed into the archive's journal but never applied; the second opening
                // checks they were cleared.
                QTest::keyClicks(account, "100246");
                WindowHarness::type(name, QStringLiteral("ПЕТРОВ"));
            } else {
                QVERIFY(account->text().isEmpty());
                QVERIFY(name->text().isEmpty());
            }
            // Escape closes the journal so the next opening starts again from the archives window.
            QTest::keyClick(w.journal, Qt::Key_Escape);
        }
    }

    void amountTakesNineCharacters() {
        // Without fill: the length limit holds on an empty database. Ten digits typed leave nine,
        // and Backspace then removes one.
        QDialog* entry = h->run(CommandId::ManualPayment);
        auto* amount = child<QLineEdit>(entry, "DBEditEh2");
        QTest::keyClicks(amount, "1234567890");
        QCOMPARE(amount->text(), QStringLiteral("123456789"));
        QTest::keyClick(amount, Qt::Key_Backspace);
        QCOMPARE(amount->text(), QStringLiteral("12345678"));
    }

    // The window through its own event loop: typed, Enter, Escape.
    void entryThroughModalLoop() {
        fill(false);
        auto* entry = w.entry.get();
        // A zero-delay timer runs the keys once exec below has started the window's own event
        // loop.
        QTimer::singleShot(0, entry, [entry] {
            QTest::keyClicks(child<QLineEdit>(entry, "DBEditEh3"), "100246");
            QTest::keyClicks(child<QLineEdit>(entry, "DBEditEh2"), "150,50");
            QTest::keyClick(child<QLineEdit>(entry, "DBEditEh2"), Qt::Key_Return);
            QTest::keyClick(child<QLineEdit>(entry, "DBEditEh3"), Qt::Key_Escape);
        });
        // Escape ends exec as Rejected even though the Enter before it recorded a payment: 0 +
        // 150,50 for kOther.
        QCOMPARE(entry->exec(), int(QDialog::Rejected));
        QCOMPARE(payments(), 1);
        QCOMPARE(paid(kOther), *Money::parse("150,50"));
    }

    void viewOpensJournal() {
        QDialog* entry = h->run(CommandId::ManualPayment);
        // Button2 opens the journal above the entry window, so it becomes the last modal window.
        QTest::mouseClick(child<QPushButton>(entry, "Button2"), Qt::LeftButton);
        QCOMPARE(h->dialogs.modalWindows().last().data(), static_cast<QDialog*>(w.journal));
        QVERIFY(w.journal->isVisible());
    }

    // From fill's six payments: all give 2 100,50; "Банк" matches 100, 300 and 400 for 800,00 but
    // not "банк"; 100245 from 1 March gives 200 + 300; "Банк" on 1 March alone gives kOther's 400.
    void journalFilters_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("total");
        QTest::newRow("nothing: the whole register") << ""
                                                     << "" << QDate() << QDate() << "6"
                                                     << "2 100,50";
        QTest::newRow("place only") << ""
                                    << "Банк" << QDate() << QDate() << "3"
                                    << "800,00";
        QTest::newRow("account and from date") << "100245"
                                               << "" << QDate(2016, 3, 1) << QDate() << "2"
                                               << "500,00";
        QTest::newRow("place and dates") << ""
                                         << "Банк" << QDate(2016, 3, 1) << QDate(2016, 3, 1) << "1"
                                         << "400,00";
        QTest::newRow("nothing matches") << "100245"
                                         << "Почта" << QDate() << QDate() << "0"
                                         << "0,00";
    }
    void journalFilters() {
        QFETCH(QString, account);
        QFETCH(QString, place);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, rows);
        QFETCH(QString, total);
        fill(true);
        QDialog* journal = h->run(CommandId::PaymentsJournal);
        QCOMPARE(journal, static_cast<QDialog*>(w.journal));
        auto* places = child<QComboBox>(journal, "ComboBox1");
        // An empty first item for no place, then the four distinct places fill writes, with "Банк"
        // and "банк" counted apart: five items.
        QCOMPARE(places->itemText(0), QString());
        QCOMPARE(places->count(), 5);
        QTest::keyClicks(child<QLineEdit>(journal, "Edit2"), account);
        if (!place.isEmpty()) {
            places->setFocus();
            QTest::keyClick(places, Qt::Key_Down);
            // Down steps until the wanted place shows or the list ends; the check after the loop
            // fails if it never appeared.
            while (places->currentText() != place && places->currentIndex() < places->count() - 1)
                QTest::keyClick(places, Qt::Key_Down);
        }
        QCOMPARE(places->currentText(), place);
        // A null date leaves that end of the range open.
        child<ui::DbDateEdit>(journal, "DBDateTimeEditEh1")->setNullableDate(from);
        child<ui::DbDateEdit>(journal, "DBDateTimeEditEh2")->setNullableDate(to);
        // BitBtn6 applies the filters; Label14 then shows the row count and Edit3 the total.
        QTest::mouseClick(child<QPushButton>(journal, "BitBtn6"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(journal, "Label14")->text(), rows);
        QCOMPARE(totalOf(journal), total);
    }

    // The name filter binds what was typed (an apostrophe included) and counts the rows; two
    // clicks on a title sort up, then down; "Сброс" follows the chosen apartment again.
    void journalNameSortAndReset() {
        fill(true);
        QDialog* journal = h->run(CommandId::PaymentsJournal);
        auto* grid = child<ui::DbGrid>(journal, "DBGridEh2");
        auto* rows = child<QLabel>(journal, "Label14");
        // On opening, the journal follows the first apartment, so only kAccount's three payments
        // show.
        QCOMPARE(rows->text(), QStringLiteral("3")); // the first apartment's payments
        // The apostrophe in "О'НИЛ Д." must reach the query as data; the name filter still finds
        // all three rows.
        WindowHarness::type(child<QLineEdit>(journal, "Edit1"), "О'НИЛ Д.");
        QTest::mouseClick(child<QPushButton>(journal, "BitBtn2"), Qt::LeftButton);
        QCOMPARE(rows->text(), QStringLiteral("3"));
        retype(child<QLineEdit>(journal, "Edit1"), "НИКТО");
        QTest::mouseClick(child<QPushButton>(journal, "BitBtn2"), Qt::LeftButton);
        // An unknown name gives zero rows and no error dialog.
        QCOMPARE(rows->text(), QStringLiteral("0"));
        QVERIFY(h->dialogs.messages().isEmpty());

        // BitBtn6 re-applies the filters so rows are back before sorting.
        QTest::mouseClick(child<QPushButton>(journal, "BitBtn6"), Qt::LeftButton);
        QHeaderView* header = grid->horizontalHeader();
        const int column = grid->columnOfField("data_platega");
        // The centre of the data_platega column's header section, in header viewport coordinates.
        const QPoint title(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        // The first click sorts ascending, so the leap-day payment is first.
        QCOMPARE(w.journal->payments().sortText(), QStringLiteral("data_platega ASC"));
        QCOMPARE(w.journal->payments().fieldValue("data_platega").toDate(), QDate(2016, 2, 29));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(w.journal->payments().sortText(), QStringLiteral("data_platega DESC"));

        // Button1 clears the name and goes back to the current apartment: 100 + 200 + 300 =
        // 600,00.
        QTest::mouseClick(child<QPushButton>(journal, "Button1"), Qt::LeftButton);
        QVERIFY(child<QLineEdit>(journal, "Edit1")->text().isEmpty());
        QCOMPARE(rows->text(), QStringLiteral("3"));
        QCOMPARE(totalOf(journal), QStringLiteral("600,00"));
        auto* apartment = child<ui::DbLookupCombo>(journal, "DBLookupComboboxEh2");
        apartment->setFocus();
        // The next apartment is kOther's: 400 + 500 + 600,50 = 1 500,50.
        QTest::keyClick(apartment, Qt::Key_Down);
        QCOMPARE(w.journal->payments().fieldValue("id_abonenta").toLongLong(), kOther);
        QCOMPARE(rows->text(), QStringLiteral("3"));
        QCOMPARE(totalOf(journal), QStringLiteral("1 500,50"));
    }

    void journalListChoices() {
        fill(true);
        auto f = h->fixture();
        // A third subscriber in another city with a 1000 payment, so the city grid splits the
        // seven payments into 6 and 1.
        const int street = f.street(f.city("ЯЛТА"), "НАБЕРЕЖНАЯ");
        auto c = f.subscriberIn(place);
        c.entrance = f.entrance(street, 7, 1);
        c.account = 100300;
        f.subscriber(c);
        f.payment(100300, QDate(2016, 5, 1), 1000_rub, "Офис");
        QDialog* journal = h->run(CommandId::PaymentsJournal);
        auto* rows = child<QLabel>(journal, "Label14");
        clickRow(child<ui::DbGrid>(journal, "DBGridEh3"), 0); // the first city
        QCOMPARE(rows->text(), QStringLiteral("6"));
        clickRow(child<ui::DbGrid>(journal, "DBGridEh3"), 1);
        QCOMPARE(rows->text(), QStringLiteral("1"));
        // DBGridEh4's first row keeps only the 1000 payment.
        clickRow(child<ui::DbGrid>(journal, "DBGridEh4"), 0);
        QCOMPARE(rows->text(), QStringLiteral("1"));
        QCOMPARE(totalOf(journal), QStringLiteral("1 000,00"));
        // Clicking back through DBGridEh3, DBGridEh4 and DBGridEh1 returns to fill's six payments.
        clickRow(child<ui::DbGrid>(journal, "DBGridEh3"), 0);
        clickRow(child<ui::DbGrid>(journal, "DBGridEh4"), 0);
        clickRow(child<ui::DbGrid>(journal, "DBGridEh1"), 0);
        QCOMPARE(rows->text(), QStringLiteral("6"));
    }

    void journalDeletion_data() {
        // writeOff answers the second question: yes takes the 300 back from 500, leaving 200; no
        // keeps 500.
        QTest::addColumn<bool>("writeOff");
        QTest::addColumn<QString>("summaAfter");
        QTest::addColumn<bool>("held"); // another workstation holds the subscriber's row a while
        QTest::newRow("written off") << true << "200" << false;
        QTest::newRow("kept on the account") << false << "500" << false;
        QTest::newRow("written off once the row is let go") << true << "200" << true;
    }
    void journalDeletion() {
        QFETCH(bool, writeOff);
        QFETCH(QString, summaAfter);
        QFETCH(bool, held);
        fill(true);
        // A second connection, apart from the session the windows use.
        auto holder = h->database.connect();
        // Declared outside the branch so the wait, when made, lives until the case returns.
        std::optional<ui::StatementWait> wait;
        if (held) {
            // A lock timeout of 0 turns PostgreSQL's limit off, so the deletion waits for the held
            // row instead of failing.
            h->session().setParameter("lock_timeout", "0");
            holder->exec("begin");
            // FOR UPDATE inside the open transaction holds kAccount's row until the rollback.
            holder->exec("select 1 from korvel.abonenti where id_abonenta = :a for update",
                         {{"a", kAccount}});
            wait.emplace(h->session());
        }
        h->workstation->openLists(); // the main window's lists, which the deletion re-reads
        QDialog* journal = h->run(CommandId::PaymentsJournal);
        auto* grid = child<ui::DbGrid>(journal, "DBGridEh2");
        // In the first apartment's view, row 2 is kAccount's third payment.
        clickRow(grid, 2); // the 300 payment of 15 March
        QCOMPARE(w.journal->payments().fieldMoney("summa_platega"), 300_rub);
        // Answers are queued in the order asked: confirm the deletion, then the write-off choice.
        h->dialogs.answerQuestion(true);
        h->dialogs.answerQuestion(writeOff);
        QSignalSpy refreshed(h->workstation.get(), &shell::Workstation::subscribersChanged);
        // The grid's context menu, its only item chosen with the keyboard.
        QTimer::singleShot(0, [] {
            QWidget* menu = QApplication::activePopupWidget();
            QVERIFY(menu);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        const QRect r = grid->visualRect(grid->model()->index(2, 0));
        // Sent synchronously to the viewport with the row centre's local and global positions.
        QContextMenuEvent event(QContextMenuEvent::Mouse, r.center(),
                                grid->viewport()->mapToGlobal(r.center()));
        QCoreApplication::sendEvent(grid->viewport(), &event);
        if (held) {
            // The deletion waits for the row as a state of the program, not inside the menu's
            // event; it goes on once the row is let go.
            QVERIFY(ui::StatementWait::busy(h->session()));
            // The holder still sees six payments: the delete has not gone through while the row is
            // held.
            QCOMPARE(holder->exec("select count(*) from korvel.oplata").scalar().toInt(), 6);
            holder->exec("rollback");
            // QTRY_VERIFY keeps the event loop running until the wait ends after the rollback.
            QTRY_VERIFY(!ui::StatementWait::busy(h->session()));
        }
        QCOMPARE(h->dialogs.takeMessages().size(), 2);
        QCOMPARE(h->dialogs.takeMessages()[0].text,
                 QStringLiteral("Вы уверены, что хотите удалить платежку?"));
        QCOMPARE(h->dialogs.takeMessages()[1].text,
                 QStringLiteral("Списать данные средства со счета клиента?"));
        QCOMPARE(h->dialogs.takeMessages()[1].caption, QStringLiteral("Внимание!"));
        // One payment gone: five in all, and the two left for kAccount in its view.
        QCOMPARE(payments(), 5);
        QCOMPARE(paid(kAccount), *Money::parse(summaAfter));
        QCOMPARE(child<QLabel>(journal, "Label14")->text(), QStringLiteral("2"));
        // One subscribersChanged for the payer's row re-read after the deletion.
        QCOMPARE(refreshed.count(), 1);
    }

    // Archiving through its command, then the archive browsed in the journal and left unchanged;
    // the journal is back on the register afterwards.
    void archiveBrowsing() {
        fill(true);
        billing::Clock::pinServerDate(h->session(), QDate(2016, 11, 15));
        // A "no" archives nothing: spisarh stays empty.
        h->dialogs.answerQuestion(false);
        QVERIFY(h->commands.run(CommandId::ArchiveRegister));
        QCOMPARE(h->count("select count(*) from korvel.spisarh"), 0);
        h->dialogs.answerQuestion(true);
        QVERIFY(h->commands.run(CommandId::ArchiveRegister));
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Архивирование завершено успешно"));
        // All six payments left the register.
        QCOMPARE(payments(), 0);
        h->fixture().payment(kAccount, QDate(2016, 11, 30), 70_rub, "Офис");
        h->dialogs.answerQuestion(true);
        QVERIFY(h->commands.run(CommandId::ArchiveRegister));
        // A second archiving on the same server date is refused with a table-creation error, and
        // the 70 payment stays.
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Ошибка создания таблицы архива"));
        QCOMPARE(payments(), 1);

        QDialog* archives = h->run(CommandId::Archives);
        auto* list = child<ui::DbLookupCombo>(archives, "DBLookupComboboxEh1");
        // Exactly one archive is listed.
        QCOMPARE(list->count(), 1);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        const QString name = QStringLiteral("11_2016");
        QCOMPARE(list->currentText(), name);
        QCOMPARE(child<QLineEdit>(archives, "Edit1")->text(), name);
        QTest::mouseClick(child<QPushButton>(archives, "Button1"), Qt::LeftButton);
        QDialog* journal = h->dialogs.modalWindows().last();
        QCOMPARE(journal, static_cast<QDialog*>(w.journal));
        QCOMPARE(w.journal->archiveSuffix(), name);
        QVERIFY(!archives->isVisible());
        // The archive holds fill's six payments and their total.
        QCOMPARE(child<QLabel>(journal, "Label14")->text(), QStringLiteral("6"));
        QCOMPARE(totalOf(journal), QStringLiteral("2 100,50"));
        QTest::keyClicks(child<QLineEdit>(journal, "Edit2"), "100245");
        QTest::mouseClick(child<QPushButton>(journal, "BitBtn6"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(journal, "Label14")->text(), QStringLiteral("3"));

        // Deleting from an archive is refused before anything is asked.
        auto* grid = child<ui::DbGrid>(journal, "DBGridEh2");
        clickRow(grid, 0);
        // The grid's first action is the deletion its context menu offers; in an archive it is
        // refused before any question.
        grid->actions().first()->trigger();
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Архив платежей не изменяется"));
        // The archive table is korvel.oplata followed by the suffix; its six rows and the
        // account's summa are untouched.
        QCOMPARE(h->count("select count(*) from korvel.oplata" + name), 6);
        QCOMPARE(paid(kAccount), *Money::parse("500"));

        QTest::keyClick(journal, Qt::Key_Escape);
        // Reopening the journal after Escape returns it to the register, where only the 70 payment
        // is left.
        QCOMPARE(h->run(CommandId::PaymentsJournal), static_cast<QDialog*>(w.journal));
        QVERIFY(w.journal->archiveSuffix().isEmpty());
        QCOMPARE(child<QLabel>(journal, "Label14")->text(), QStringLiteral("1")); // the 70 of the register
    }

    void printShowsPreview() {
        fill(true);
        QDialog* journal = h->run(CommandId::PaymentsJournal);
        // Button2 opens a report preview as the newest modal window, which is then closed.
        QTest::mouseClick(child<QPushButton>(journal, "Button2"), Qt::LeftButton);
        auto* preview = qobject_cast<report::ui::PreviewDialog*>(h->dialogs.modalWindows().last().data());
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        preview->close();
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot; the moc include
// supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(TestPaymentWindows)
#include "test_payment_windows.moc"
