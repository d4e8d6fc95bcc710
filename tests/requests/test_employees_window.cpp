// The employees window driven by keys and clicks: adding with its refusals, renaming with the
// status, deleting with the requests after the warning, and a real exec().
#include "platform/db/dataset.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/db_line_edit.h"
#include "platform/ui/qt_dialogs.h"
#include "requests/core/employee_book.h"
#include "requests/windows/employees_window.h"
#include "requests/windows/install_request_windows.h"
#include "shell/base/command_id.h"
#include "tests/requests/request_window_tools.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace requesttest;
using shell::CommandId;
using testsupport::WindowHarness;

// Each slot runs against a fresh harness built in init(), so the database, the installed windows
// and the recorded messages start over for every slot.
class TestEmployeesWindow : public QObject {
    Q_OBJECT
private:
    // Harness with the database, the recorded dialogs and the workstation for one slot; init()
    // recreates it and cleanup() resets it.
    std::unique_ptr<WindowHarness> h;
    // Window set installed on the harness's context; its employees member is the window that
    // listed() and selectEmployee() read.
    requests::RequestWindows windows;
    // Dialog returned by run() for the Employees command; init() checks that it is the same object
    // as windows.employees.
    QDialog* w = nullptr;

    // Builds one "status name" string per dataset row in dataset order, so a comparison checks the
    // order and each row's status together; the seeded employee reads "Работает ИВАНОВ".
    QStringList listed() {
        db::DataSet& d = windows.employees->list();
        QStringList out;
        for (int row = 0; row < d.rowCount(); ++row)
            out << d.value(row, QStringLiteral("status")).toString() + QLatin1Char(' ') +
                       d.value(row, QStringLiteral("fio_sot")).toString();
        return out;
    }
    // Clicks column 1 of every grid row whose fio_sot equals the name; if no row matches, nothing
    // is clicked and the final comparison fails.
    void selectEmployee(const QString& name) {
        db::DataSet& d = windows.employees->list();
        for (int row = 0; row < d.rowCount(); ++row)
            if (d.value(row, QStringLiteral("fio_sot")).toString() == name)
                clickCell(child<ui::DbGrid>(w, "DBGridEh1"), row, 1);
        // fieldValue reads the dataset's current record, so this proves the click moved the record
        // cursor and not only the grid's highlight.
        QCOMPARE(d.fieldValue(QStringLiteral("fio_sot")).toString(), name);
    }

private slots:
    // The employee is seeded before the window opens, so its list is read with ИВАНОВ already
    // stored.
    void init() {
        h = std::make_unique<WindowHarness>();
        windows = requests::installRequestWindows(*h->context);
        auto f = h->fixture();
        f.employee(QStringLiteral("ИВАНОВ"));
        w = h->run(CommandId::Employees);
        // run() must return the installed instance; otherwise the clicks would go to a window
        // other than the one whose dataset listed() reads.
        QCOMPARE(w, static_cast<QDialog*>(windows.employees));
    }
    void cleanup() {
        // w only points at a window of the installed set, so it is cleared before the harness is
        // dropped.
        w = nullptr;
        h.reset();
    }

    // The add button's refusals are checked in order: an empty name first, then a missing status,
    // then a duplicate written with extra spaces; the last part checks the 100-character cap.
    void addWithRefusals() {
        auto* name = child<QLineEdit>(w, "Edit1");
        auto* status = child<QComboBox>(w, "ComboBox1");
        // Nothing is typed yet, so the name refusal comes first; the status check is reached only
        // once a name is present.
        press(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Введите или измените ФИО сотрудника!"));
        name->setFocus();
        WindowHarness::type(name, QStringLiteral("Петров П.П."));
        press(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Выберите статс сотрудника!"));
        // Letters typed into the status box give no status of their own.
        status->setFocus();
        QTest::keyClicks(status, QStringLiteral("xyz"));
        // Free letters must not become a status: the box is either still empty or on one of
        // EmployeeBook::statuses().
        QVERIFY(status->currentText().isEmpty() ||
                requests::EmployeeBook::statuses().contains(status->currentText()));
        // A real status is chosen before Enter, so the add passes both checks.
        chooseByKeys(status, QStringLiteral("Уволен"));
        // Enter in the name field adds, once.
        name->setFocus();
        // Enter in the name field stores the employee; the list then holds exactly one new row
        // after ИВАНОВ.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(listed(),
                 (QStringList{QStringLiteral("Работает ИВАНОВ"), QStringLiteral("Уволен Петров П.П.")}));
        // After a successful add the name is cleared but the chosen status is left selected for
        // the next entry.
        QVERIFY(name->text().isEmpty());
        QCOMPARE(status->currentText(), QStringLiteral("Уволен"));

        // The same name again is refused and the name cleared.
        WindowHarness::type(name, QStringLiteral("  ИВАНОВ "));
        // Baseline for the message count; the Enter below must add exactly one message to it.
        const int messages = h->dialogs.takeMessages().size();
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(h->dialogs.takeMessages().size(), messages + 1);
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Такой сотрудник уже зарегестрирован"));
        QVERIFY(name->text().isEmpty());
        // Only the seeded employee and Петров П.П. are stored; the duplicate added no row.
        QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.sotrudnik")), 2);

        // A name takes the column's 100 characters; more are not typed.
        QTest::keyClicks(name, QString(150, QLatin1Char('W')));
        QCOMPARE(name->text().size(), 100);
        QTest::keyClick(name, Qt::Key_Return);
        // Compared with the same baseline, the 100-character name produced no further message and
        // was stored as a third row.
        QCOMPARE(h->dialogs.takeMessages().size(), messages + 1);
        QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.sotrudnik")), 3);
    }

    // An employee who leaves is marked "Уволен" and keeps the requests carried out.
    void renameWithStatus() {
        // One request is attached to ИВАНОВ so the rename can be shown to keep it.
        auto f = h->fixture();
        // ИВАНОВ is the only stored employee here, so the unfiltered select returns its id.
        const int ivanov =
            int(h->scalar(QStringLiteral("select id_sotrudnika from korvel.sotrudnik")).toLongLong());
        // Request at the fixture place's entrance with 0 for the subscriber and ИВАНОВ as
        // employee.
        f.request(f.place().entrance, 0, ivanov);
        selectEmployee(QStringLiteral("ИВАНОВ"));
        // The rename field stays hidden until BitBtn3 switches the window into edit mode, which in
        // turn hides the add field Edit1.
        QVERIFY(!child<QWidget>(w, "DBEditEh1")->isVisible());
        press(w, "BitBtn3");
        auto* name = child<ui::DbLineEdit>(w, "DBEditEh1");
        QVERIFY(name->isVisible() && !child<QWidget>(w, "Edit1")->isVisible());
        QCOMPARE(name->text(), QStringLiteral("ИВАНОВ"));
        name->setFocus();
        // end(false) moves the cursor behind the existing text without selecting it, so the typed
        // letters are appended instead of replacing the name.
        name->end(false);
        WindowHarness::type(name, QStringLiteral(" и.и."));
        chooseByKeys(child<QComboBox>(w, "DBComboBoxEh1"), QStringLiteral("Уволен"));
        press(w, "BitBtn1");
        // The appended "и.и." comes back upper-cased, and the same single row carries the new
        // status.
        QCOMPARE(listed(), QStringList{QStringLiteral("Уволен ИВАНОВ И.И.")});
        QVERIFY(!name->isVisible());
        // The request still refers to ИВАНОВ's id, so neither the rename nor the status change
        // detached it.
        QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.zayavka where id_sotrudnika = :e"),
                          {{QStringLiteral("e"), ivanov}}),
                 1);
    }

    // Another workstation changed the employee while the rename was typed here: the rename is
    // refused, nothing of the other change is undone, and the list shows what is stored.
    void staleRenameRefused_data() {
        // SQL run on a second connection after the rename has started and before it is saved.
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QStringList>("expected"); // the list read again
        // Three changes from elsewhere: status, name and deletion of the row; after the deletion
        // the list read again is empty.
        QTest::newRow("dismissed elsewhere") << "update korvel.sotrudnik set status = 'Уволен'"
                                             << QStringList{QStringLiteral("Уволен ИВАНОВ")};
        QTest::newRow("renamed elsewhere") << "update korvel.sotrudnik set fio_sot = 'ИВАНОВ И.И.'"
                                           << QStringList{QStringLiteral("Работает ИВАНОВ И.И.")};
        QTest::newRow("deleted elsewhere") << "delete from korvel.sotrudnik" << QStringList{};
    }
    void staleRenameRefused() {
        QFETCH(QString, elsewhere);
        QFETCH(QStringList, expected);
        // One letter is typed before the other connection writes, so the save works from the
        // record as it was read before that change.
        selectEmployee(QStringLiteral("ИВАНОВ"));
        press(w, "BitBtn3");
        auto* name = child<ui::DbLineEdit>(w, "DBEditEh1");
        name->setFocus();
        name->end(false);
        WindowHarness::type(name, QStringLiteral("А"));
        // Second connection standing for the other workstation.
        auto other = h->database.connect();
        other->exec(elsewhere);
        // The save must notice the row differs from what was read, refuse with the message, and
        // re-read the list.
        press(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeMessage().text,
                 QStringLiteral("Данные изменены на другом рабочем месте. Запись перечитана, изменения не "
                                "сохранены."));
        // The list matches exactly what the other connection left, so nothing of its change was
        // overwritten.
        QCOMPARE(listed(), expected);
        QVERIFY(!name->isVisible());
        // The name typed here, ИВАНОВ plus "А", must be stored in no row for any of the three
        // changes.
        QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.sotrudnik where fio_sot = 'ИВАНОВА'")),
                 0);
    }

    // Deleting an employee who has requests: the warning is asked first; declining keeps
    // everything, accepting removes the employee with its three requests and leaves the fourth.
    void deleteWithRequests() {
        auto f = h->fixture();
        const int sidorov = f.employee(QStringLiteral("СИДОРОВ"));
        const int entrance = f.place().entrance;
        for (int i = 0; i < 3; ++i)
            f.request(entrance, 0, sidorov);
        // A fourth request given no employee, which must survive the deletion.
        f.request(entrance);
        // The window is closed and run again so its list is read with СИДОРОВ, who the fixture
        // added after init().
        QTest::keyClick(w, Qt::Key_Escape);
        w = h->run(CommandId::Employees);
        selectEmployee(QStringLiteral("СИДОРОВ"));

        // The answer to the coming question is set before the press; false declines the warning.
        h->dialogs.answerQuestion(false);
        press(w, "BitBtn2");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Внимание!!!"));
        QCOMPARE(h->dialogs.takeLastMessage().text,
                 QStringLiteral("Удаления выбраного сотрудника из данной таблицы приведет к удалению "
                                "связанной информации из таблицы Заявки! "));
        // Declining left all 4 requests and both employees in place.
        QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.zayavka")), 4);
        QCOMPARE(listed().size(), 2);

        h->dialogs.answerQuestion(true);
        press(w, "BitBtn2");
        // Only the request without an employee remains: 4 − 3 = 1.
        QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.zayavka")), 1);
        QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.sotrudnik where id_sotrudnika = :e"),
                          {{QStringLiteral("e"), sidorov}}),
                 0);
        // ИВАНОВ is the only employee left in the list.
        QCOMPARE(listed(), QStringList{QStringLiteral("Работает ИВАНОВ")});
    }

    // The real modal loop: a name typed, a status chosen with the keyboard, "+" clicked, Escape.
    void throughRealExec() {
        // The harness's window is closed first so that only the window built below is open.
        QTest::keyClick(w, Qt::Key_Escape);
        // QtDialogs replaces the harness's recorded dialogs; the context otherwise reuses the
        // harness's workstation, commands and main window.
        ui::QtDialogs real;
        shell::ShellContext context{*h->workstation, real, h->commands, h->mainWindow.get()};
        requests::EmployeesWindow window(context);
        // A zero-delay timer fires only after exec() has entered its event loop, so the typing and
        // clicks run inside the modal loop and the final Escape ends it.
        QTimer::singleShot(0, &window, [&] {
            auto* name = child<QLineEdit>(&window, "Edit1");
            name->setFocus();
            WindowHarness::type(name, QStringLiteral("КУЗНЕЦОВ"));
            chooseByKeys(child<QComboBox>(&window, "ComboBox1"), QStringLiteral("Работает"));
            press(&window, "BitBtn1");
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        window.exec();
        // exec() has returned because the Escape inside the timer closed the window.
        QVERIFY(!window.isVisible());
        // The row exists only if the "+" click stored both the typed name and the chosen status.
        QCOMPARE(
            h->count(QStringLiteral(
                "select count(*) from korvel.sotrudnik where fio_sot = 'КУЗНЕЦОВ' and status = 'Работает'")),
            1);
    }
};

// QTEST_MAIN creates the application and runs every private slot, with init() before and cleanup()
// after each one.
QTEST_MAIN(TestEmployeesWindow)
#include "test_employees_window.moc"
