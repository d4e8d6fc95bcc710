// The request registration window driven by key presses and clicks: the checks in order, storing
// once, printing the stored request, the address of the main window's entrance, and a real exec().
#include "platform/db/dataset.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/qt_dialogs.h"
#include "requests/windows/install_request_windows.h"
#include "requests/windows/journal_window.h"
#include "requests/windows/registration_window.h"
#include "shell/base/command_id.h"
#include "tests/requests/request_window_tools.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QtTest>

using namespace requesttest;
using shell::CommandId;
using testsupport::WindowHarness;
using namespace testsupport::literals;

// Each slot starts with two cities, two streets of ТВЕРЬ, three entrances of house 12А that differ
// only in block, and one subscriber; the windows are installed but none is open.
class TestRegistrationWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<WindowHarness> h;
    requests::RequestWindows windows;
    // Directory for printed previews, shared by all slots of the test object.
    QTemporaryDir m_pdfDir;
    int m_city = 0, m_street = 0;
    qint64 m_account = 0;
    // Entrances of house 12А: without a block (NULL), with an empty block, with block 2.
    int m_noBlock = 0, m_emptyBlock = 0, m_block2 = 0;

    // Looks up a combo box of the given window by object name.
    QComboBox* box(QWidget* w, const char* name) { return child<QComboBox>(w, name); }
    // Counts every stored request; a fresh harness starts with none.
    int requests() { return int(h->count(QStringLiteral("select count(*) from korvel.zayavka"))); }

private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        copyWorkOrderTemplates(h->dir.path());
        auto f = h->fixture();
        m_city = f.city(QStringLiteral("ТВЕРЬ"));
        // A second city and a second street give the boxes more than one item, so each choice is a
        // real pick.
        f.city(QStringLiteral("АРЗАМАС"));
        m_street = f.street(m_city, QStringLiteral("САДОВАЯ"));
        f.street(m_city, QStringLiteral("ЛЕСНАЯ"));
        // Entrances 1, 2 and 3 of house 12А: block left NULL, empty string, and "2".
        m_noBlock = f.entrance(m_street, 12, 1, QStringLiteral("А"));
        m_emptyBlock = f.entrance(m_street, 12, 2, QStringLiteral("А"), QStringLiteral(""));
        m_block2 = f.entrance(m_street, 12, 3, QStringLiteral("А"), QStringLiteral("2"));
        auto s = testsupport::Fixture::Subscriber();
        s.entrance = m_noBlock;
        s.tariff = f.tariff(100_rub);
        s.benefit = f.benefit(0);
        s.apartment = 7;
        s.apartmentLetter = QStringLiteral("Б");
        s.fio = QStringLiteral("СМИРНОВА О.П.");
        m_account = f.subscriber(s);
        // The windows are installed after the data, so the boxes read the seeded address lists.
        windows = requests::installRequestWindows(*h->context);
    }
    void cleanup() { h.reset(); }

    // Each missing part of the address is named in turn; then one request is stored, however
    // often "Сохранить" and "Печать" are pressed, and printed.
    void checksInOrderStoreOncePrint() {
        QDialog* w = h->run(CommandId::NewRequest);
        QCOMPARE(w, static_cast<QDialog*>(windows.registration));
        // The entry date is prefilled with today.
        QCOMPARE(child<ui::DbDateEdit>(w, "DBDateTimeEditEh3")->nullableDate(), QDate::currentDate());
        // Presses BitBtn1 and expects an error box with the given text, with nothing stored.
        auto refused = [&](const QString& expected) {
            press(w, "BitBtn1");
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QCOMPARE(h->dialogs.takeLastMessage().text, expected);
            QCOMPARE(requests(), 0);
        };
        // The refusals come in address order: city, street, house, block, entrance.
        refused(QStringLiteral("Выберите город"));
        chooseByKeys(box(w, "DBLookupComboBox1"), QStringLiteral("ТВЕРЬ"));
        refused(QStringLiteral("Выберите улицу"));
        // Only ТВЕРЬ's streets are offered, sorted by name.
        QCOMPARE(items(box(w, "DBLookupComboBox2")),
                 (QStringList{QStringLiteral("ЛЕСНАЯ"), QStringLiteral("САДОВАЯ")}));
        chooseByKeys(box(w, "DBLookupComboBox2"), QStringLiteral("САДОВАЯ"));
        refused(QStringLiteral("Выберите № дома"));
        chooseByKeys(box(w, "DBLookupComboBox3"), QStringLiteral("12А"));
        refused(QStringLiteral("Выберите корпус"));
        // No block, however it was written, is the one block "-" of the register.
        QCOMPARE(box(w, "DBLookupComboBox4")->count(), 2);
        // The block without a name is a block all the same.
        box(w, "DBLookupComboBox4")->setFocus();
        // Finds the index of "-", then presses Down until the box reaches it, since whether "-" or
        // "2" comes first is not fixed here.
        const int nullRow = [&] {
            for (int i = 0; i < 2; ++i)
                if (box(w, "DBLookupComboBox4")->itemText(i) == QLatin1String("-"))
                    return i;
            return -1;
        }();
        QVERIFY(nullRow >= 0);
        while (box(w, "DBLookupComboBox4")->currentIndex() < nullRow)
            QTest::keyClick(box(w, "DBLookupComboBox4"), Qt::Key_Down);
        refused(QStringLiteral("Выберите подъезд"));
        // Entrances 1 and 2 both fall under "-".
        QCOMPARE(box(w, "DBLookupComboboxEh1")->count(), 2); // the entrances without a block
        // The first entrance is taken; since which one it is depends on the order, its id is read
        // back by its number.
        chooseByKeys(box(w, "DBLookupComboboxEh1"), box(w, "DBLookupComboboxEh1")->itemText(0));
        const int entrance =
            int(h->scalar(QStringLiteral("select id_podezd from korvel.podezd where n_podezda = :n"),
                          {{QStringLiteral("n"), box(w, "DBLookupComboboxEh1")->currentText().toInt()}})
                    .toLongLong());
        QVERIFY(entrance == m_noBlock || entrance == m_emptyBlock);
        // Only the entrance without a block has the subscriber in 7Б, so an apartment is chosen
        // only then.
        if (entrance == m_noBlock)
            chooseByKeys(box(w, "DBLookupComboboxEh2"), QStringLiteral("7Б"));
        auto* memo = child<ui::DbMemo>(w, "DBMemo1");
        memo->setFocus();
        WindowHarness::type(memo, QStringLiteral("НЕТ ЗВУКА"));

        // Button1 stores the request and prints it.
        press(w, "Button1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Заявка зарегестрирована"));
        QCOMPARE(requests(), 1);
        // Id of the request the window stored, read through the returned pointer-like value.
        const int first = *windows.registration->storedRequest();
        // Stored: the entrance, the subscriber's id or "-" when none, the text, "t" for today's
        // entry date and "f" for not done.
        QCOMPARE(
            h->scalar(QStringLiteral("select concat_ws('|', id_podezd, coalesce(id_abonenta::text, '-'), "
                                     "text_zayavki, data_vvoda = current_date, status) from korvel.zayavka"))
                .toString(),
            QStringLiteral("%1|%2|НЕТ ЗВУКА|t|f")
                .arg(entrance)
                .arg(entrance == m_noBlock ? QString::number(m_account) : QStringLiteral("-")));
        const QString printed = previewText(h->dialogs, m_pdfDir);
        QVERIFY2(printed.contains(QStringLiteral("НАРЯД НА РАБОТУ № %1").arg(first)), qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("НЕТ ЗВУКА")), qPrintable(printed));

        // Printed again, and stored again: still the one request, and no second message.
        const int messages = h->dialogs.takeMessages().size();
        // Printing and storing again reuse the stored id: no second row and no new message.
        press(w, "Button1");
        press(w, "BitBtn1");
        QCOMPARE(requests(), 1);
        QCOMPARE(h->dialogs.takeMessages().size(), messages);
        QVERIFY(previewText(h->dialogs, m_pdfDir).contains(QStringLiteral("№ %1").arg(first)));

        // "Новая" keeps the address: the next request is stored and printed, not the first.
        press(w, "BitBtn2");
        QVERIFY(memo->toPlainText().isEmpty());
        QCOMPARE(box(w, "DBLookupComboboxEh2")->currentIndex(), -1);
        WindowHarness::type(memo, QStringLiteral("ДВЕРЬ"));
        press(w, "Button1");
        QVERIFY(h->dialogs.expectMessage(QStringLiteral("Заявка зарегестрирована")));
        QCOMPARE(requests(), 2);
        const int second = *windows.registration->storedRequest();
        QVERIFY(second != first);
        const QString next = previewText(h->dialogs, m_pdfDir);
        QVERIFY2(next.contains(QStringLiteral("№ %1").arg(second)) && next.contains(QStringLiteral("ДВЕРЬ")),
                 qPrintable(next));
        // The second request keeps the first one's entrance.
        QCOMPARE(h->scalar(QStringLiteral("select id_podezd from korvel.zayavka where id_zayavki = :z"),
                           {{QStringLiteral("z"), second}})
                     .toInt(),
                 entrance);
        w->close();
    }

    void textLimit() {
        QDialog* w = h->run(CommandId::NewRequest);
        auto* memo = child<ui::DbMemo>(w, "DBMemo1");
        memo->setFocus();
        // 999 characters are set at once; one key reaches the limit of 1000, the next is ignored,
        // and Backspace goes back to 999.
        memo->setPlainText(QString(999, QLatin1Char('a')));
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(memo, Qt::Key_B);
        QCOMPARE(memo->toPlainText().size(), 1000);
        QTest::keyClick(memo, Qt::Key_C);
        QCOMPARE(memo->toPlainText().size(), 1000);
        QTest::keyClick(memo, Qt::Key_Backspace);
        QCOMPARE(memo->toPlainText().size(), 999);
        w->close();
    }

    // "Ввести заявку" chooses the main window's current entrance, block or none; the operator
    // stores at once.
    void forCurrentEntrance_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("no block") << "null";
        QTest::newRow("empty block") << "empty";
        QTest::newRow("block 2") << "2";
    }
    void forCurrentEntrance() {
        QFETCH(QString, which);
        // Maps the data row's tag to the entrance that is made current.
        const int entrance = which == QLatin1String("null")    ? m_noBlock
                             : which == QLatin1String("empty") ? m_emptyBlock
                                                               : m_block2;
        // The workstation's lists are opened and positioned on the city, street and entrance that
        // RequestForEntrance takes as the current address.
        h->workstation->openLists();
        QVERIFY(h->workstation->cities().locate(QStringLiteral("id_gorod"), m_city));
        QVERIFY(h->workstation->streets().locate(QStringLiteral("id_street"), m_street));
        QVERIFY(h->workstation->entrances().locate(QStringLiteral("id_podezd"), entrance));
        QDialog* w = h->run(CommandId::RequestForEntrance);
        QVERIFY(w);
        QCOMPARE(box(w, "DBLookupComboBox1")->currentText(), QStringLiteral("ТВЕРЬ"));
        QCOMPARE(box(w, "DBLookupComboBox2")->currentText(), QStringLiteral("САДОВАЯ"));
        QCOMPARE(box(w, "DBLookupComboBox3")->currentText(), QStringLiteral("12А"));
        // The block shows "2" only for block 2; NULL and the empty block both show "-".
        QCOMPARE(box(w, "DBLookupComboBox4")->currentText(),
                 which == QLatin1String("2") ? which : QStringLiteral("-"));
        // Entrance numbers 1, 2 and 3 as given in init().
        QCOMPARE(box(w, "DBLookupComboboxEh1")->currentText(),
                 QString::number(entrance == m_noBlock      ? 1
                                 : entrance == m_emptyBlock ? 2
                                                            : 3));
        // No further choice is needed before storing.
        press(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Заявка зарегестрирована"));
        QCOMPARE(h->scalar(QStringLiteral("select id_podezd from korvel.zayavka")).toInt(), entrance);
        w->close();
    }

    // A refused insert says so and keeps the input; nothing is printed.
    void refusedInsert() {
        QDialog* w = h->run(CommandId::NewRequest);
        chooseByKeys(box(w, "DBLookupComboBox1"), QStringLiteral("ТВЕРЬ"));
        chooseByKeys(box(w, "DBLookupComboBox2"), QStringLiteral("САДОВАЯ"));
        chooseByKeys(box(w, "DBLookupComboBox3"), QStringLiteral("12А"));
        chooseByKeys(box(w, "DBLookupComboBox4"), QStringLiteral("2"));
        chooseByKeys(box(w, "DBLookupComboboxEh1"), QStringLiteral("3"));
        // The check added after the address is chosen makes the server refuse the text "X".
        h->session().exec(
            QStringLiteral("alter table korvel.zayavka add constraint no_text check (text_zayavki <> 'X')"));
        auto* memo = child<ui::DbMemo>(w, "DBMemo1");
        memo->setFocus();
        WindowHarness::type(memo, QStringLiteral("X"));
        const int shown = h->dialogs.modalWindows().size();
        press(w, "Button1");
        // The window's message, then what the server said.
        const QString said = h->dialogs.takeLastMessage().text;
        QVERIFY2(
            said.startsWith(QStringLiteral("Ошибка добавления заявки\nСервер базы данных отказался записать "
                                           "изменения")) &&
                said.contains(QStringLiteral("no_text")),
            qPrintable(said));
        // No preview window opened for the refused insert.
        QCOMPARE(h->dialogs.modalWindows().size(), shown);
        QCOMPARE(memo->toPlainText(), QStringLiteral("X"));
        // Corrected, it is stored.
        WindowHarness::type(memo, QStringLiteral("Y"));
        press(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Заявка зарегестрирована"));
        QCOMPARE(requests(), 1);
        w->close();
    }

    // A date emptied in the window is stored as no date, not refused as an unreadable text.
    void emptiedDate() {
        QDialog* w = h->run(CommandId::NewRequest);
        chooseByKeys(box(w, "DBLookupComboBox1"), QStringLiteral("ТВЕРЬ"));
        chooseByKeys(box(w, "DBLookupComboBox2"), QStringLiteral("САДОВАЯ"));
        chooseByKeys(box(w, "DBLookupComboBox3"), QStringLiteral("12А"));
        chooseByKeys(box(w, "DBLookupComboBox4"), QStringLiteral("2"));
        chooseByKeys(box(w, "DBLookupComboboxEh1"), QStringLiteral("3"));
        auto* date = child<ui::DbDateEdit>(w, "DBDateTimeEditEh3");
        date->setFocus();
        // Delete empties the date, which is then stored as NULL.
        QTest::keyClick(date, Qt::Key_Delete);
        QVERIFY(date->isNull());
        auto* memo = child<ui::DbMemo>(w, "DBMemo1");
        memo->setFocus();
        WindowHarness::type(memo, QStringLiteral("НЕТ ЗВУКА"));
        press(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Заявка зарегестрирована"));
        QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.zayavka where data_vvoda is null")), 1);
        w->close();
    }

    // "Просмотр" drops the request on screen, closes the window and opens the journal.
    void toJournal() {
        QDialog* w = h->run(CommandId::NewRequest);
        // BitBtn3 hides the registration window; QTRY_COMPARE retries while events run, since the
        // journal may open only after the press returns.
        press(w, "BitBtn3");
        QVERIFY(!w->isVisible());
        QTRY_COMPARE(h->dialogs.modalWindows().last().data(), static_cast<QDialog*>(windows.journal));
        // Nothing is stored when leaving for the journal.
        QCOMPARE(requests(), 0);
        windows.journal->close();
    }

    // The real modal loop: the operator chooses the address with the keyboard, stores with the
    // mouse and leaves with Escape.
    void throughRealExec() {
        // Real message boxes are used, so the success box is a genuine modal window.
        ui::QtDialogs real;
        testsupport::WindowHarness& harness = *h;
        shell::ShellContext context{*harness.workstation, real, harness.commands, harness.mainWindow.get()};
        requests::RequestRegistrationWindow window(context);
        bool done = false;
        // A zero-delay timer runs inside exec()'s event loop.
        QTimer::singleShot(0, &window, [&] {
            chooseByKeys(box(&window, "DBLookupComboBox1"), QStringLiteral("ТВЕРЬ"));
            chooseByKeys(box(&window, "DBLookupComboBox2"), QStringLiteral("САДОВАЯ"));
            chooseByKeys(box(&window, "DBLookupComboBox3"), QStringLiteral("12А"));
            chooseByKeys(box(&window, "DBLookupComboBox4"), QStringLiteral("2"));
            chooseByKeys(box(&window, "DBLookupComboboxEh1"), QStringLiteral("3"));
            QTest::keyClicks(child<ui::DbMemo>(&window, "DBMemo1"), QStringLiteral("ok"));
            // The success box of the real dialogs is closed by its own Enter.
            QTimer::singleShot(50, [] {
                if (QWidget* box = QApplication::activeModalWidget())
                    QTest::keyClick(box, Qt::Key_Return);
            });
            press(&window, "BitBtn1");
            // done becomes true only after press() returned, which needs the success box closed.
            done = true;
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        window.exec();
        QVERIFY(done);
        QVERIFY(!window.isVisible());
        // Stored with the block-2 entrance and the typed text "ok".
        QCOMPARE(h->scalar(QStringLiteral("select concat(id_podezd, '|', text_zayavki) from korvel.zayavka"))
                     .toString(),
                 QStringLiteral("%1|ok").arg(m_block2));
    }
};

// Runs every private slot with init() before and cleanup() after each one.
QTEST_MAIN(TestRegistrationWindow)
#include "test_registration_window.moc"
