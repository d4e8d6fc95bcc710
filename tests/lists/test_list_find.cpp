// Ctrl+F in the list windows: the find bar over the grid moves the current row to the row whose
// value in the current column begins with the text typed, a row among those not read yet too.
#include "billing/clock.h"
#include "debts/windows/install_debt_windows.h"
#include "lists/windows/install_list_windows.h"
#include "payments/windows/install_payment_windows.h"
#include "platform/ui/background_job.h"
#include "tests/support/window_harness.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using shell::CommandId;
using testsupport::WindowHarness;
using namespace testsupport::literals;

namespace {

const QDate kToday(2024, 1, 31);
// More subscribers than a list reads in its first page; the one sought is the last of them in
// every order the lists have (address, account, name).
constexpr int kSubscribers = 2 * db::kListPageRows + 50;
const QString kSought = QStringLiteral("ЯКОВЛЕВ Я.Я.");

} // namespace

class TestListFind : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;
    std::unique_ptr<billing::Clock::Pin> pin;

private slots:
    // The long reads of the lists go to a worker, as in the workstation.
    void initTestCase() { ui::runDataSetLongWorkInJobs(); }

    void init() {
        h = std::make_unique<WindowHarness>();
        pin = std::make_unique<billing::Clock::Pin>(kToday);
        billing::Clock::pinServerDate(h->session(), kToday);
        auto f = h->fixture();
        const auto place = f.place(300_rub);
        qint64 first = 0;
        for (int apartment = 1; apartment <= kSubscribers; ++apartment) {
            auto s = f.subscriberIn(place);
            s.apartment = apartment;
            s.fio = apartment == kSubscribers
                        ? kSought
                        : QStringLiteral("АБОНЕНТ %1").arg(apartment, 4, 10, QLatin1Char('0'));
            s.chargeStart = QDate(2023, 1, 1);
            s.dolg = 50_rub;
            s.disconnected = true;
            s.disconnectedOn = QDate(2024, 1, 11);
            const qint64 account = f.subscriber(s);
            if (apartment == 1)
                first = account;
        }
        for (const money::Money amount : {100_rub, 250_rub, 400_rub})
            f.payment(first, kToday, amount);
        lists::installListWindows(*h->context);
        debts::installDebtWindows(*h->context);
        payments::installPaymentWindows(*h->context);
        h->workstation->openLists();
    }
    void cleanup() {
        h.reset();
        pin.reset();
    }

    // Each list: a click on a cell of the column, Ctrl+F, the text, Enter; the current row is the
    // match, read for the search when it was not read yet. Escape closes the bar.
    void findsTheRow_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("current"); // the column clicked before Ctrl+F
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found"); // the match's shown value
        QTest::addColumn<bool>("unread");   // the match is not read when the window opens
        QTest::newRow("subscriber list") << int(CommandId::SubscriberList) << "DBGridEh2"
                                         << "fio"
                                         << "fio"
                                         << "яков" << kSought << true;
        // A name found with the account's column current: every shown column is looked at.
        QTest::newRow("subscriber list, another column") << int(CommandId::SubscriberList) << "DBGridEh2"
                                                         << "fio"
                                                         << "id_abonenta"
                                                         << "яков" << kSought << true;
        QTest::newRow("debtors") << int(CommandId::Debtors) << "DBGridEh1"
                                 << "fio"
                                 << "fio"
                                 << "ЯКОВЛЕВ" << kSought << true;
        QTest::newRow("disconnected") << int(CommandId::Disconnected) << "DBGridEh1"
                                      << "fio"
                                      << "fio"
                                      << "яковлев я" << kSought << true;
        QTest::newRow("payments journal") << int(CommandId::PaymentsJournal) << "DBGridEh2"
                                          << "summa_platega"
                                          << "summa_platega"
                                          << "400"
                                          << "400,00" << false;
    }
    void findsTheRow() {
        QFETCH(int, command);
        QFETCH(QString, grid);
        QFETCH(QString, field);
        QFETCH(QString, current);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        QFETCH(bool, unread);
        QDialog* window = h->runAndRead(CommandId(command));
        QVERIFY(window);
        auto* g = WindowHarness::child<ui::DbGrid>(window, grid);
        QVERIFY(g && g->dataSet());
        db::DataSet* list = g->dataSet();
        QVERIFY(list->rowCount() > 1);
        QCOMPARE(list->isComplete(), !unread);
        const int column = g->columnOfField(field);
        QVERIFY(column >= 0);
        const QRect cell = g->visualRect(g->model()->index(0, g->columnOfField(current)));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(list->currentRow(), 0);

        // Enter belongs to the bar: the grid's own Enter (opening the row) is not triggered.
        QSignalSpy gridEnter(g, &ui::DbGrid::enterPressed);
        QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
        auto* text = WindowHarness::child<QLineEdit>(g, "FindText");
        QVERIFY(text && text->isVisible());
        QCOMPARE(window->focusWidget(), text);
        WindowHarness::type(text, typed);
        QTest::keyClick(text, Qt::Key_Return);
        const int row = list->currentRow();
        QVERIFY(row > 0);
        QCOMPARE(g->model()->index(row, column).data().toString(), found);
        QCOMPARE(g->currentIndex().row(), row);
        QVERIFY(WindowHarness::child<QLabel>(g, "FindStatus")->text().isEmpty());

        // Nothing else begins so: Enter again stays on it (the search goes round to it).
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(list->currentRow(), row);

        // A text no row begins with says so and leaves the row.
        testsupport::retype(text, QStringLiteral("ЪЪЪ"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(list->currentRow(), row);
        QCOMPARE(WindowHarness::child<QLabel>(g, "FindStatus")->text(), QStringLiteral("Не найдено"));

        QCOMPARE(gridEnter.count(), 0);
        QTest::keyClick(text, Qt::Key_Escape);
        QVERIFY(!text->isVisible());
        QCOMPARE(window->focusWidget(), g);
        QVERIFY(window->isVisible());
    }

    // The server gone while the rest of the list is to be read for a search: the failure is
    // said once, as "Ошибка", and the current row stays.
    void serverGoneWhileSearching() {
        QDialog* window = h->runAndRead(CommandId::SubscriberList);
        auto* g = WindowHarness::child<ui::DbGrid>(window, "DBGridEh2");
        db::DataSet* list = g->dataSet();
        QVERIFY(!list->isComplete());
        const int column = g->columnOfField(QStringLiteral("fio"));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(0, column)).center());
        QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
        auto* text = WindowHarness::child<QLineEdit>(g, "FindText");
        WindowHarness::type(text, kSought);
        auto other = h->stopServer();
        QTest::keyClick(text, Qt::Key_Return);
        h->serverBack();
        QCOMPARE(h->dialogs.messages().size(), 1);
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(list->currentRow(), 0);
    }
};

QTEST_MAIN(TestListFind)
#include "test_list_find.moc"
