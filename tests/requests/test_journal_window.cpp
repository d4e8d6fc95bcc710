// The request journal driven by clicks and keys: address navigation, the number and the filter
// panel, completion, text correction, printing, deletion and the kept layout.
#include "platform/db/dataset.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/db_memo.h"
#include "requests/windows/completion_dialog.h"
#include "requests/windows/install_request_windows.h"
#include "requests/windows/journal_window.h"
#include "shell/base/command_id.h"
#include "tests/requests/request_window_tools.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

using namespace requesttest;
using shell::CommandId;
using testsupport::WindowHarness;
using namespace testsupport::literals;

// Message shown when a save finds that its record has changed on another connection; the refusal
// checks below compare against it.
const QString kChangedElsewhere =
    QStringLiteral("Данные изменены на другом рабочем месте. Запись перечитана, изменения не сохранены.");

// Each slot starts from init(): two cities, three entrances, one subscriber, two employees, four
// requests with fixed dates, and the journal open.
class TestJournalWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<WindowHarness> h;
    requests::RequestWindows windows;
    // Directory for printed previews; it belongs to the test object and so is shared by all slots.
    QTemporaryDir m_pdfDir;
    // Employee ids: ИВАНОВ with the default status, ПЕТРОВ stored as "Уволен".
    int m_ivanov = 0, m_petrov = 0;
    // r1: entrance 1 of house 12, apartment 5, 1 March, open; r2: house 14 (no subscribers),
    // 15 March, done by ИВАНОВ; r3: the street of the same name in ПСКОВ, 31 March, ПЕТРОВ (left);
    // r4: house 12 without an apartment, 1 April, open.
    int r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    // Journal dialog returned by run(); cleanup() clears it before the harness goes.
    QDialog* w = nullptr;

    // Returns the request ids in the journal dataset's order; a closed dataset gives an empty
    // list, so a search that found nothing compares equal to {}.
    QList<int> shown() {
        db::DataSet& d = windows.journal->requestList();
        QList<int> out;
        for (int row = 0; d.isOpen() && row < d.rowCount(); ++row)
            out << int(d.value(row, QStringLiteral("id_zayavki")).toLongLong());
        return out;
    }
    ui::DbGrid* grid(const char* name) { return child<ui::DbGrid>(w, name); }
    // Row of the request in shown(), or -1 when the request is not listed.
    int rowOf(int request) { return int(shown().indexOf(request)); }
    // Reads the stored text straight from the database, independent of what any window shows.
    QString text(int request) {
        return h
            ->scalar(QStringLiteral("select text_zayavki from korvel.zayavka where id_zayavki = :z"),
                     {{QStringLiteral("z"), request}})
            .toString();
    }
    // Opens the list's context menu on the request's row and chooses the item with the keyboard.
    void menuChoice(int request, const char* item) {
        ui::DbGrid* g = grid("DBGridEh2");
        clickCell(g, rowOf(request), 0);
        // The centre of the request's first cell serves as the mouse position; the global point is
        // mapped from the grid's viewport.
        const QPoint at = g->visualRect(g->model()->index(rowOf(request), 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, g->viewport()->mapToGlobal(at));
        QApplication::sendEvent(g->viewport(), &event);
        // The event must leave a menu as the active popup; otherwise the QVERIFY fails before any
        // key is sent.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Presses Down until the highlighted action has the wanted objectName, at most 10 times;
        // the comparison after the loop fails if the item was never reached.
        for (int i = 0;
             i < 10 && (!menu->activeAction() || menu->activeAction()->objectName() != QLatin1String(item));
             ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction()->objectName(), QString::fromLatin1(item));
        QTest::keyClick(menu, Qt::Key_Return);
    }
    // Triggers the window's action by object name directly, without opening the menu.
    void trigger(const char* item) { child<QAction>(w, item)->trigger(); }

private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        // The work-order templates are copied into the harness directory before anything prints;
        // missingTemplate() deletes one of them.
        copyWorkOrderTemplates(h->dir.path());
        auto f = h->fixture();
        const int tver = f.city(QStringLiteral("ТВЕРЬ"));
        const int pskov = f.city(QStringLiteral("ПСКОВ"));
        const int sadovaya = f.street(tver, QStringLiteral("САДОВАЯ"));
        const int e1 = f.entrance(sadovaya, 12, 1);
        const int e2 = f.entrance(sadovaya, 14, 1);
        // A street of the same name in the second city, so choosing a street by name can reach
        // both cities.
        const int e3 = f.entrance(f.street(pskov, QStringLiteral("САДОВАЯ")), 3, 1);
        auto s = testsupport::Fixture::Subscriber();
        s.entrance = e1;
        s.tariff = f.tariff(100_rub);
        s.benefit = f.benefit(0);
        s.apartment = 5;
        const qint64 a = f.subscriber(s);
        m_ivanov = f.employee(QStringLiteral("ИВАНОВ"));
        m_petrov = f.employee(QStringLiteral("ПЕТРОВ"), QStringLiteral("Уволен"));
        r1 = f.request(e1, a, 0, QStringLiteral("ПЕРВАЯ"));
        r2 = f.request(e2, 0, m_ivanov, QStringLiteral("ВТОРАЯ"));
        r3 = f.request(e3, 0, m_petrov, QStringLiteral("ТРЕТЬЯ"));
        r4 = f.request(e1, 0, 0, QStringLiteral("ЧЕТВЁРТАЯ"));
        // Entry dates and done flags are written with an update after the fixture has inserted the
        // four requests.
        const struct {
            int id;
            QDate entered;
            bool done;
        } dates[] = {{r1, QDate(2016, 3, 1), false},
                     {r2, QDate(2016, 3, 15), true},
                     {r3, QDate(2016, 3, 31), false},
                     {r4, QDate(2016, 4, 1), false}};
        for (const auto& d : dates)
            h->session().exec(
                QStringLiteral(
                    "update korvel.zayavka set data_vvoda = :d, status = :s where id_zayavki = :z"),
                {{QStringLiteral("d"), d.entered},
                 {QStringLiteral("s"), d.done},
                 {QStringLiteral("z"), d.id}});
        // The windows are installed after the data exists, so the journal's first read sees all
        // four requests.
        windows = requests::installRequestWindows(*h->context);
        w = h->run(CommandId::RequestJournal);
        QCOMPARE(w, static_cast<QDialog*>(windows.journal));
    }
    void cleanup() {
        w = nullptr;
        h.reset();
    }

    void initialListAndAddressClicks() {
        // All four are listed, and the footer counts them: "4" under id_zayavki and the word
        // "заявок" under status.
        QCOMPARE(shown(), (QList<int>{r4, r3, r2, r1}));
        QCOMPARE(grid("DBGridEh2")->footerText(QStringLiteral("id_zayavki")), QStringLiteral("4"));
        QCOMPARE(grid("DBGridEh2")->footerText(QStringLiteral("status")), QStringLiteral("заявок"));

        // Cities are listed by name: ПСКОВ, ТВЕРЬ.
        clickCell(grid("DBGridEh3"), 1);
        // Row 1 is ТВЕРЬ, which drops r3, the ПСКОВ request; the entrance grid then holds ТВЕРЬ's
        // two houses.
        QCOMPARE(shown(), (QList<int>{r4, r2, r1}));
        QCOMPARE(grid("DBGridEh1")->model()->rowCount(), 2);
        // The street's name reaches the street of that name in the other city too.
        clickCell(grid("DBGridEh4"), 0);
        QCOMPARE(shown(), (QList<int>{r4, r3, r2, r1}));
        // The entrances of the street's name, in both cities; one without subscribers lists its requests.
        ui::DbGrid* entrances = grid("DBGridEh1");
        // Returns the entrance row whose column 0 shows the house number, or -1 when no row does.
        auto house = [&](const QString& number) {
            for (int row = 0; row < entrances->model()->rowCount(); ++row)
                if (entrances->model()->index(row, 0).data().toString() == number)
                    return row;
            return -1;
        };
        // Houses 12 and 14 in ТВЕРЬ and house 3 in ПСКОВ.
        QCOMPARE(entrances->model()->rowCount(), 3);
        clickCell(entrances, house(QStringLiteral("14")));
        QCOMPARE(shown(), QList<int>{r2});
        clickCell(entrances, house(QStringLiteral("12")));
        QCOMPARE(shown(), (QList<int>{r4, r1}));
        // Choosing apartment 5 leaves r1, the only request tied to a subscriber; r4 has no
        // apartment.
        chooseByKeys(child<QComboBox>(w, "DBLookupComboboxEh2"), QStringLiteral("5"));
        QCOMPARE(shown(), QList<int>{r1});
    }

    void findByNumber() {
        auto* number = child<QLineEdit>(w, "Edit1");
        number->setFocus();
        // Letters and signs typed after the digits are rejected, so the box keeps only the number.
        QTest::keyClicks(number, QString::number(r3));
        QTest::keyClicks(number, QStringLiteral("a-"));
        QCOMPARE(number->text(), QString::number(r3));
        press(w, "BitBtn1");
        QCOMPARE(shown(), QList<int>{r3});
        // An empty box finds nothing and changes nothing.
        number->clear();
        // An empty box leaves the list as the previous search left it.
        press(w, "BitBtn1");
        QCOMPARE(shown(), QList<int>{r3});
        // A number no request has empties the list.
        QTest::keyClicks(number, QStringLiteral("987654"));
        press(w, "BitBtn1");
        QCOMPARE(shown(), QList<int>{});
        // Enter in the box finds the number, not the filter panel's whole list.
        number->clear();
        QTest::keyClicks(number, QString::number(r2));
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(shown(), QList<int>{r2});
        // None of these searches showed a message.
        QVERIFY(h->dialogs.messages().isEmpty());
    }

    void filterPanelAndReset() {
        auto* employee = child<QComboBox>(w, "DBLookupComboboxEh1");
        // The employee lookup shows "name - status" for each employee, including the one stored as
        // "Уволен".
        QCOMPARE(items(employee),
                 (QStringList{QStringLiteral("ИВАНОВ - Работает"), QStringLiteral("ПЕТРОВ - Уволен")}));
        chooseByKeys(employee, QStringLiteral("ПЕТРОВ - Уволен"));
        // BitBtn6 applies the panel; r3 is the only request with ПЕТРОВ.
        press(w, "BitBtn6");
        QCOMPARE(shown(), QList<int>{r3});

        // Button1 resets the panel, reloads all four requests and clears the employee choice to
        // index -1.
        press(w, "Button1");
        QCOMPARE(shown(), (QList<int>{r4, r3, r2, r1}));
        QCOMPARE(employee->currentIndex(), -1);

        // Carried out and entered in March, both ends included.
        auto* status = child<QComboBox>(w, "ComboBox1");
        chooseByKeys(status, QStringLiteral("Выполненные"));
        // Both ends on 15 March: with the ends included, r2, done and entered that day, is listed.
        child<ui::DbDateEdit>(w, "DBDateTimeEditEh1")->setNullableDate(QDate(2016, 3, 15));
        child<ui::DbDateEdit>(w, "DBDateTimeEditEh2")->setNullableDate(QDate(2016, 3, 15));
        press(w, "BitBtn6");
        QCOMPARE(shown(), QList<int>{r2});
        chooseByKeys(status, QStringLiteral("Не выполненные"));
        // Not done, from 1 to 31 March: r1 and r3 sit on the two ends; r2 is done and r4 was
        // entered in April.
        child<ui::DbDateEdit>(w, "DBDateTimeEditEh1")->setNullableDate(QDate(2016, 3, 1));
        child<ui::DbDateEdit>(w, "DBDateTimeEditEh2")->setNullableDate(QDate(2016, 3, 31));
        press(w, "BitBtn6");
        QCOMPARE(shown(), (QList<int>{r3, r1}));

        // A status typed by hand that is neither item leaves the list empty, without a message.
        status->setFocus();
        // The editable box's text is selected so the typed word replaces it.
        status->lineEdit()->selectAll();
        QTest::keyClicks(status, QStringLiteral("done"));
        press(w, "BitBtn6");
        QCOMPARE(shown(), QList<int>{});
        QVERIFY(h->dialogs.messages().isEmpty());

        press(w, "Button1");
        // The reset clears the typed status and the dates as well as the list filter.
        QVERIFY(status->currentText().isEmpty());
        QVERIFY(child<ui::DbDateEdit>(w, "DBDateTimeEditEh1")->isNull());
        QCOMPARE(shown(), (QList<int>{r4, r3, r2, r1}));
    }

    // Completion through the context menu: working employees only, a date required, then the
    // request is listed as done with its executor.
    void completion() {
        // Menu item N2 on r1's row opens the completion dialog.
        menuChoice(r1, "N2");
        auto* dialog = windows.completion.get();
        QVERIFY(dialog->isVisible());
        auto* date = child<ui::DbDateEdit>(dialog, "DBDateTimeEditEh1");
        // The completion date starts as today.
        QCOMPARE(date->nullableDate(), QDate::currentDate());
        auto* executor = child<QComboBox>(dialog, "DBLookupComboboxEh1");
        // Only ИВАНОВ is offered; ПЕТРОВ, stored as "Уволен", is left out.
        QCOMPARE(items(executor), QStringList{QStringLiteral("ИВАНОВ")});

        date->setFocus();
        date->setSelectedSection(QDateTimeEdit::DaySection);
        // Delete on the day section empties the whole date to null instead of changing the day.
        QTest::keyClick(date, Qt::Key_Delete);
        QVERIFY(date->isNull());
        press(dialog, "Button1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Введите дату"));
        // The refusal leaves the dialog open for correction.
        QVERIFY(dialog->isVisible());

        date->setNullableDate(QDate(2016, 3, 2));
        chooseByKeys(executor, QStringLiteral("ИВАНОВ"));
        auto* done = child<ui::DbMemo>(dialog, "DBMemo1");
        done->setFocus();
        WindowHarness::type(done, QStringLiteral("ЗАМЕНЁН ЗАМОК"));
        press(dialog, "Button1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Сохранено."));
        QVERIFY(!dialog->isVisible());
        // The joined columns are the done flag "t", the date, ИВАНОВ's id, the work done, and the
        // request text, which must remain "ПЕРВАЯ".
        QCOMPARE(h->scalar(QStringLiteral(
                               "select concat_ws('|', status, data_vipolneniya, id_sotrudnika, chto_sdelsno, "
                               "text_zayavki) from korvel.zayavka where id_zayavki = :z"),
                           {{QStringLiteral("z"), r1}})
                     .toString(),
                 QStringLiteral("t|2016-03-02|%1|ЗАМЕНЁН ЗАМОК|ПЕРВАЯ").arg(m_ivanov));
        // The journal was re-read.
        db::DataSet& list = windows.journal->requestList();
        // r1's row now names its executor, which it shows only after the list was read again.
        QCOMPARE(list.value(rowOf(r1), QStringLiteral("fio_sot")).toString(), QStringLiteral("ИВАНОВ"));

        // A request deleted meanwhile on another workstation: the failure is said, the dialog stays.
        clickCell(grid("DBGridEh2"), rowOf(r4));
        // N2 on r4 shows the same completion dialog object again.
        trigger("N2");
        QVERIFY(dialog->isVisible());
        auto other = h->database.connect();
        // r4 is deleted on another connection while the dialog is open, so its save has no row to
        // write.
        other->exec(QStringLiteral("delete from korvel.zayavka where id_zayavki = :z"),
                    {{QStringLiteral("z"), r4}});
        press(dialog, "Button1");
        QCOMPARE(h->dialogs.takeLastMessage().text, kChangedElsewhere);
        QVERIFY(dialog->isVisible());
        dialog->close();
    }

    // Another workstation changed the request while it was open here: completion and text
    // correction are refused where it changed what they read (nothing of the other change is
    // undone) and stored where it changed something they do not write.
    void staleSaveRefused_data() {
        QTest::addColumn<bool>("completing"); // else correcting the text
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("kept"); // counts 1 while the other change stands
        QTest::addColumn<bool>("refused");
        // Completion is refused when the other change touched the status, the date or the
        // executor, and stored when only the text changed; text correction is refused on a text
        // change and stored over a completion.
        QTest::newRow("completion, completed elsewhere")
            << true
            << "update korvel.zayavka set status = true, data_vipolneniya = '2016-03-05' where id_zayavki = "
               ":z"
            << "data_vipolneniya = '2016-03-05'" << true;
        QTest::newRow("completion, executor given elsewhere")
            << true << "update korvel.zayavka set id_sotrudnika = :e where id_zayavki = :z"
            << "id_sotrudnika = :e" << true;
        QTest::newRow("completion, text corrected elsewhere")
            << true << "update korvel.zayavka set text_zayavki = 'ДРУГОЙ' where id_zayavki = :z"
            << "text_zayavki = 'ДРУГОЙ' and status" << false;
        QTest::newRow("text, corrected elsewhere")
            << false << "update korvel.zayavka set text_zayavki = 'ДРУГОЙ' where id_zayavki = :z"
            << "text_zayavki = 'ДРУГОЙ'" << true;
        QTest::newRow("text, completed elsewhere")
            << false
            << "update korvel.zayavka set status = true, data_vipolneniya = '2016-03-05' where id_zayavki = "
               ":z"
            << "data_vipolneniya = '2016-03-05' and text_zayavki = 'ПЕРВАЯ!'" << false;
    }
    void staleSaveRefused() {
        QFETCH(bool, completing);
        QFETCH(QString, elsewhere);
        QFETCH(QString, kept);
        QFETCH(bool, refused);
        // r1 is made current first, because trigger("N6") opens the editor on the current row.
        clickCell(grid("DBGridEh2"), rowOf(r1));
        QWidget* dialog = nullptr;
        if (completing) {
            menuChoice(r1, "N2");
            dialog = windows.completion.get();
            auto* done = child<ui::DbMemo>(dialog, "DBMemo1");
            done->setFocus();
            WindowHarness::type(done, QStringLiteral("ЗАМЕНЁН ЗАМОК"));
        } else {
            trigger("N6");
            dialog = windows.editor.get();
            auto* memo = child<ui::DbMemo>(dialog, "DBMemo1");
            memo->setFocus();
            // The cursor goes to the end so "!" is appended, giving "ПЕРВАЯ!".
            memo->moveCursor(QTextCursor::End);
            WindowHarness::type(memo, QStringLiteral("!"));
        }
        QVERIFY(dialog->isVisible());
        // Each statement takes the keys it names.
        const db::Params ids =
            db::Params().optional(QVariantMap{{QStringLiteral("z"), r1}, {QStringLiteral("e"), m_ivanov}});
        auto other = h->database.connect();
        other->exec(elsewhere, ids);
        // Completion saves with Button1, the text editor with BitBtn1.
        press(dialog, completing ? "Button1" : "BitBtn1");
        const QString where =
            QStringLiteral("select count(*) from korvel.zayavka where id_zayavki = :z and ");
        // kept matches after every save, refused or stored, so the other workstation's change was
        // never overwritten.
        QCOMPARE(h->count(where + kept, ids), 1);
        if (refused) {
            QCOMPARE(h->dialogs.takeLastMessage().text, kChangedElsewhere);
            // The window shows what is stored now and stays.
            QVERIFY(dialog->isVisible());
            if (!completing)
                QCOMPARE(child<ui::DbMemo>(dialog, "DBMemo1")->toPlainText(), QStringLiteral("ДРУГОЙ"));
        } else {
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
            QCOMPARE(h->count(where + (completing ? QStringLiteral("chto_sdelsno = 'ЗАМЕНЁН ЗАМОК'")
                                                  : QStringLiteral("text_zayavki = 'ПЕРВАЯ!'")),
                              ids),
                     1);
        }
        // A refused save leaves the dialog shown; it is closed here whenever it is still visible.
        if (dialog->isVisible())
            dialog->close();
    }

    void textCorrection() {
        clickCell(grid("DBGridEh2"), rowOf(r2));
        trigger("N6");
        auto* editor = windows.editor.get();
        QVERIFY(editor->isVisible());
        auto* memo = child<ui::DbMemo>(editor, "DBMemo1");
        // The editor opens with r2's stored text.
        QCOMPARE(memo->toPlainText(), QStringLiteral("ВТОРАЯ"));
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        WindowHarness::type(memo, QStringLiteral(" ЗАЯВКА"));
        press(editor, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Успех"));
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Заявка зарегестрирована"));
        QCOMPARE(text(r2), QStringLiteral("ВТОРАЯ ЗАЯВКА"));
        // A stored correction leaves the editor open for more edits.
        QVERIFY(editor->isVisible());
        // Gone meanwhile: said, not passed over.
        auto other = h->database.connect();
        other->exec(QStringLiteral("delete from korvel.zayavka where id_zayavki = :z"),
                    {{QStringLiteral("z"), r2}});
        // One more character gives the save something to write after the row is gone.
        WindowHarness::type(memo, QStringLiteral("!"));
        press(editor, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text, kChangedElsewhere);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        // The journal was re-read when the editor closed.
        QCOMPARE(shown(), (QList<int>{r4, r3, r1}));
    }

    void printing() {
        clickCell(grid("DBGridEh2"), rowOf(r3));
        // N1 prints the current request; its preview must contain the request's number and text.
        trigger("N1");
        QString printed = previewText(h->dialogs, m_pdfDir);
        QVERIFY2(printed.contains(QStringLiteral("НАРЯД НА РАБОТУ № %1").arg(r3)) &&
                     printed.contains(QStringLiteral("ТРЕТЬЯ")),
                 qPrintable(printed));

        // Three rows chosen with Ctrl: the table lists exactly those, in the grid's order.
        ui::DbGrid* g = grid("DBGridEh2");
        // A plain click selects r4 and the Ctrl-clicks add r2 and r1; r3 stays unselected.
        clickCell(g, rowOf(r4));
        clickCell(g, rowOf(r2), 0, Qt::ControlModifier);
        clickCell(g, rowOf(r1), 0, Qt::ControlModifier);
        QCOMPARE(g->selectedRows().size(), 3);
        // N5 prints the selected requests as one table: a single page in the grid's order, r4, r2,
        // r1, without r3.
        trigger("N5");
        int pages = 0;
        printed = previewText(h->dialogs, m_pdfDir, &pages);
        QCOMPARE(pages, 1);
        const qsizetype first = printed.indexOf(QStringLiteral("ЧЕТВЁРТАЯ")),
                        second = printed.indexOf(QStringLiteral("ВТОРАЯ")),
                        third = printed.indexOf(QStringLiteral("ПЕРВАЯ"));
        QVERIFY2(first >= 0 && first < second && second < third, qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("ТРЕТЬЯ")));
        // Printing the table clears the selection, so a second N5 has nothing to print.
        QVERIFY(g->selectedRows().isEmpty());
        // Nothing selected: nothing happens.
        const int shownWindows = h->dialogs.modalWindows().size();
        trigger("N5");
        // With nothing selected no modal window opens.
        QCOMPARE(h->dialogs.modalWindows().size(), shownWindows);
    }

    void missingTemplate() {
        // The template N1 needs is removed: the error must name the file and no preview window may
        // open.
        QFile::remove(h->dir.filePath(QStringLiteral("report/заявка.fr3")));
        clickCell(grid("DBGridEh2"), rowOf(r3));
        const int shownWindows = h->dialogs.modalWindows().size();
        trigger("N1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QVERIFY2(h->dialogs.takeLastMessage().text.contains(QStringLiteral("заявка.fr3")),
                 qPrintable(h->dialogs.takeLastMessage().text));
        QCOMPARE(h->dialogs.modalWindows().size(), shownWindows);
    }

    void deletion() {
        // Menu item N3 deletes r3 with no question or message; it leaves both the list and the
        // table.
        menuChoice(r3, "N3");
        QCOMPARE(shown(), (QList<int>{r4, r2, r1}));
        QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.zayavka")), 3);
        QVERIFY(h->dialogs.messages().isEmpty());
    }

    // The size and the column layout are kept in dat.ini; hidden columns follow the settings.
    void keptLayout() {
        // Closing the window writes its size and grid layout into the workstation settings.
        w->resize(900, 500);
        w->close();
        settings::WorkstationSettings& s = h->workstation->settings();
        // The size is kept under 40, the number that also names the grid section
        // "Form40DBGridEh2".
        QCOMPARE(s.windowSize(40).width(), 900);
        QVERIFY(s.file().sectionExists(QStringLiteral("Form40DBGridEh2")));
        // With setting 75 false, text_zayavki is hidden when the journal opens again while
        // chto_sdelsno stays shown.
        s.setCheckBox(75, false);
        w = h->run(CommandId::RequestJournal);
        QVERIFY(!grid("DBGridEh2")->isColumnVisible(QStringLiteral("text_zayavki")));
        QVERIFY(grid("DBGridEh2")->isColumnVisible(QStringLiteral("chto_sdelsno")));
        // The width saved on close is restored.
        QCOMPARE(w->width(), 900);
    }
};

// Runs every private slot with init() before and cleanup() after each one.
QTEST_MAIN(TestJournalWindow)
#include "test_journal_window.moc"
