// The entrance editor, the entrance deletion dialog and the charge date dialog through their
// controls on a real database.
#include "directories/windows/install_windows.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_lookup_combo.h"
#include "subscribers/windows/charge_date_dialog.h"
#include "subscribers/windows/entrance_editor.h"
#include "subscribers/windows/install_entrance_windows.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using shell::CommandId;
using testsupport::WindowHarness;
using namespace testsupport::literals;

// Drives the entrance editor, the entrance deletion dialog and the charge date dialog the way an
// operator would. Each test's init builds a new WindowHarness with one city, street and firm,
// installs the directory and entrance windows and opens the workstation lists. cleanup destroys
// the harness before the next test. Windows are opened by command through h->run, which hands back
// the same dialog object each time, so anything left by one opening is visible to the next. The
// tests click and type into widgets found by object name, then check three things: the messages
// the harness collected, the rows in korvel.podezd and the workstation's entrance list.
class TestEntranceWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;
    // Set by installEntranceWindows in init; tests reach the editor's record and the charge date
    // dialog through it.
    subscribers::EntranceWindows windows{};
    // Ids of the fixture city and street, used to add more entrances and to build the expected
    // stored rows.
    int cityId = 0, streetId = 0;

    // Picks an entry by its visible text and emits activated, the signal a user's pick sends,
    // rather than only moving the index. A QVERIFY inside a helper returns only from the helper,
    // so the calling test carries on after a failure here.
    static void choose(QWidget* window, const QString& box, const QString& text) {
        auto* combo = WindowHarness::child<ui::DbLookupCombo>(window, box);
        QVERIFY(combo);
        const int i = combo->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        emit combo->activated(i);
    }
    static void typeInto(QWidget* window, const QString& edit, const QString& text) {
        auto* e = WindowHarness::child<QLineEdit>(window, edit);
        QVERIFY(e);
        // Selecting everything first makes the typed text replace the old value. For empty text a
        // Backspace deletes the selection, because typing nothing would leave it in place.
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Backspace);
        WindowHarness::type(e, text);
    }
    static void setDate(QWidget* window, const QString& edit, const QDate& date) {
        auto* e = WindowHarness::child<ui::DbDateEdit>(window, edit);
        QVERIFY(e);
        // The date is set on the widget directly, without keystrokes.
        e->setDate(date);
    }
    // Fills everything the checks ask for, in a street of the city.
    static void fillNew(QWidget* w, const QString& city, const QString& street, int house, int entrance) {
        // The object names follow the check order shown in checksInOrderThenStored: city box,
        // street box, house, entrance number, warranty end, installation date.
        choose(w, "DBLookupComboboxEh1", city);
        choose(w, "DBLookupComboboxEh2", street);
        typeInto(w, "DBEditEh1", QString::number(house));
        typeInto(w, "DBEditEh2", QString::number(entrance));
        setDate(w, "DBDateTimeEditEh2", QDate(2030, 1, 31));
        setDate(w, "DBDateTimeEditEh1", QDate(2024, 2, 1));
    }

private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        auto f = h->fixture();
        cityId = f.city("МОСКВА");
        streetId = f.street(cityId, "ТВЕРСКАЯ");
        f.firm("ЭЛТИС");
        // The directory windows are installed as well because the editor's add buttons open them;
        // see plusOpensTheSameDirectoryWindow.
        directories::installWindows(*h->context);
        windows = subscribers::installEntranceWindows(*h->context);
        h->workstation->openLists();
    }
    void cleanup() { h.reset(); }

    void checksInOrderThenStored() {
        QDialog* w = h->run(CommandId::NewEntrance);
        QCOMPARE(w, static_cast<QDialog*>(windows.editor));
        QVERIFY(WindowHarness::child<QWidget>(w, "DBLookupComboboxEh1")->isVisible());
        QVERIFY(!WindowHarness::child<QWidget>(w, "DBText1")->isVisible());
        // Each press of "+" (BitBtn1) must give exactly one error and store nothing. The test
        // fills one more value after each press, so the message moves to the next check in the
        // same order EntranceChecks::firstMissing uses.
        auto press = [&](const QString& expected) {
            WindowHarness::click(w, "BitBtn1");
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
            QCOMPARE(h->dialogs.takeLastMessage().text, expected);
            QCOMPARE(h->count("select count(*) from korvel.podezd"), 0);
        };
        press("Выберите город");
        choose(w, "DBLookupComboboxEh1", "МОСКВА");
        press("Выберите улицу");
        choose(w, "DBLookupComboboxEh2", "ТВЕРСКАЯ");
        press("Введите номер дома");
        typeInto(w, "DBEditEh1", "12");
        press("Ввведите номер подъезда");
        typeInto(w, "DBEditEh2", "3");
        press("Введите дату окончания гарантии");
        setDate(w, "DBDateTimeEditEh2", QDate(2030, 1, 31));
        press("Введите дату монтажа");
        setDate(w, "DBDateTimeEditEh1", QDate(2024, 2, 1));
        // Counting the messages before the last press proves that the complete entrance adds none.
        const int messages = h->dialogs.takeMessages().size();
        WindowHarness::click(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeMessages().size(), messages);
        // No maker, code, letter or count needed; the empty building is stored as "-".
        QCOMPARE(
            h->scalar(
                 "select concat_ws('|', id_street, n_dom, n_podezda, korpus, data_montaga, data_nachisl, "
                 "coalesce(id_firmi::text, 'null')) from korvel.podezd")
                .toString(),
            QStringLiteral("%1|12|3|-|2024-02-01|2030-01-31|null").arg(streetId));
        // A successful save leaves the editor open for the next entrance.
        QVERIFY(w->isVisible());
        w->close();
    }

    void twoEntrancesInARowAndADuplicate() {
        QDialog* w = h->run(CommandId::NewEntrance);
        fillNew(w, "МОСКВА", "ТВЕРСКАЯ", 5, 1);
        choose(w, "DBLookupComboboxEh3", "ЭЛТИС");
        WindowHarness::click(w, "BitBtn1");
        // The editor is empty and ready; the main window lists the first entrance already.
        QVERIFY(w->isVisible());
        // After a save the editor starts a new record at once: Insert state, house field empty,
        // street box with no selection.
        QCOMPARE(windows.editor->record().state(), db::DataSetState::Insert);
        QVERIFY(WindowHarness::child<QLineEdit>(w, "DBEditEh1")->text().isEmpty());
        QCOMPARE(WindowHarness::child<QComboBox>(w, "DBLookupComboboxEh2")->currentIndex(), -1);
        QCOMPARE(h->workstation->entrances().rowCount(), 1);
        // The list row shows the maker's name, so the entrance list is refreshed with the join to
        // the firm right after the save.
        QCOMPARE(h->workstation->entrances().value(0, "name").toString(), QStringLiteral("ЭЛТИС"));

        fillNew(w, "МОСКВА", "ТВЕРСКАЯ", 5, 2);
        // DBEditEh7 is the building field. Building "2" on entrance 2 makes this row differ from
        // the first one.
        typeInto(w, "DBEditEh7", "2");
        WindowHarness::click(w, "BitBtn1");
        QCOMPARE(h->count("select count(*) from korvel.podezd"), 2);
        QCOMPARE(h->count("select count(*) from korvel.podezd where korpus = '2' and n_podezda = 2"), 1);
        QCOMPARE(h->workstation->entrances().rowCount(), 2);
        QVERIFY(h->dialogs.messages().isEmpty());

        // The first one again: refused, and the values stay for correction.
        fillNew(w, "МОСКВА", "ТВЕРСКАЯ", 5, 1);
        // House 5, entrance 1 and an empty building repeat the first row, whose building was
        // stored as "-", so the unique check must refuse it.
        WindowHarness::click(w, "BitBtn1");
        // The window's text alone: no index or SQL under it.
        QCOMPARE(h->dialogs.takeLastMessage().text, QStringLiteral("Такая запись в базе уже имеется"));
        QCOMPARE(h->count("select count(*) from korvel.podezd"), 2);
        // After the refusal the record stays in Insert with the typed values, so changing only the
        // entrance number to 3 is enough for the next save to go through.
        QCOMPARE(windows.editor->record().state(), db::DataSetState::Insert);
        QCOMPARE(WindowHarness::child<QLineEdit>(w, "DBEditEh1")->text(), QStringLiteral("5"));
        typeInto(w, "DBEditEh2", "3");
        WindowHarness::click(w, "BitBtn1");
        QCOMPARE(h->count("select count(*) from korvel.podezd"), 3);
        w->close();
        // Closing the editor leaves Insert and returns the record to Browse.
        QCOMPARE(windows.editor->record().state(), db::DataSetState::Browse);
    }

    void editModeKeepsCityAndStreet() {
        auto f = h->fixture();
        f.entrance(streetId, 7, 1, QString(), "А");
        h->workstation->entrances().refresh();
        QCOMPARE(h->workstation->entrances().rowCount(), 1);

        // "+" without any change just closes the editor.
        QDialog* w = h->run(CommandId::EditEntrance);
        // In edit mode city and street appear only as labels (DBText1, DBText2). Their lookups and
        // the add-city button are hidden, so neither can be changed.
        QVERIFY(WindowHarness::child<QLabel>(w, "DBText1")->isVisible());
        QCOMPARE(WindowHarness::child<QLabel>(w, "DBText1")->text(), QStringLiteral("МОСКВА"));
        QCOMPARE(WindowHarness::child<QLabel>(w, "DBText2")->text(), QStringLiteral("ТВЕРСКАЯ"));
        QVERIFY(!WindowHarness::child<QWidget>(w, "DBLookupComboboxEh1")->isVisible());
        QVERIFY(!WindowHarness::child<QWidget>(w, "DBLookupComboboxEh2")->isVisible());
        QVERIFY(!WindowHarness::child<QWidget>(w, "AddCityButton")->isVisible());
        QCOMPARE(WindowHarness::child<QLineEdit>(w, "DBEditEh1")->text(), QStringLiteral("7"));
        // Nothing was changed, so "+" closes the editor without a message.
        WindowHarness::click(w, "BitBtn1");
        QVERIFY(!w->isVisible());
        QVERIFY(h->dialogs.messages().isEmpty());

        // A change: a cleared building is stored as "-", the editor closes, the list shows it.
        w = h->run(CommandId::EditEntrance);
        typeInto(w, "DBEditEh1", "9");
        // Typing "" goes through the Backspace branch of typeInto and empties the building field.
        typeInto(w, "DBEditEh7", "");
        WindowHarness::click(w, "BitBtn1");
        QVERIFY(!w->isVisible());
        QVERIFY(h->dialogs.messages().isEmpty());
        // Concatenating the columns gives "9-" followed by the street id, which shows house 9 and
        // building "-" in one value.
        QCOMPARE(h->scalar("select n_dom || korpus || id_street from korvel.podezd").toString(),
                 QStringLiteral("9-%1").arg(streetId));
        QCOMPARE(h->workstation->entrances().value(0, "n_dom").toInt(), 9);
    }

    // No building is one building however it is stored (NULL, empty, blank or "-") and however it
    // is typed (nothing or "-"), and a house letter or building is one whatever its case and the
    // blanks around it: a second entrance of the house is refused when added and when an entrance
    // is changed into it.
    void noBuildingIsOneBuilding_data() {
        // Per mode there are five stored forms of no building times two typed forms, plus five
        // case and blank variants, so 15 rows per mode and 30 in all. A null storedLetter with an
        // empty typedLetter means neither side has a letter.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QVariant>("storedLetter");
        QTest::addColumn<QString>("typedLetter");
        // A null that still carries the QString type, used for the stored building, the stored
        // letter or both.
        const QVariant null(QMetaType::fromType<QString>());
        const QVariant storedForms[] = {null, QVariant(QString("")), QVariant(QString("-")),
                                        QVariant(QString("\t")), QVariant(QStringLiteral("\u00a0"))};
        const char* storedNames[] = {"NULL", "empty", "-", "tab", "no-break space"};
        for (bool editing : {false, true}) {
            for (int i = 0; i < 5; ++i)
                for (const char* typed : {"", "-"})
                    QTest::addRow("%s, stored %s, typed '%s'", editing ? "editing" : "adding", storedNames[i],
                                  typed)
                        << storedForms[i] << QString(typed) << editing << null << QString();
            const char* mode = editing ? "editing" : "adding";
            QTest::addRow("%s, building in small letters", mode)
                << QVariant(QString("А")) << QString("а") << editing << null << QString();
            QTest::addRow("%s, building with trailing blanks", mode)
                << QVariant(QString("2 ")) << QString("2") << editing << null << QString();
            QTest::addRow("%s, building typed with a no-break space", mode)
                << QVariant(QString("2")) << QStringLiteral("2\u00a0") << editing << null << QString();
            QTest::addRow("%s, house letter in small letters", mode)
                << QVariant(QString("-")) << QString() << editing << QVariant(QString("б")) << QString("Б");
            QTest::addRow("%s, house letter with a tab", mode)
                << QVariant(QString("-")) << QString() << editing << QVariant(QString("Б\t")) << QString("б");
        }
    }
    void noBuildingIsOneBuilding() {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(bool, editing);
        QFETCH(QVariant, storedLetter);
        QFETCH(QString, typedLetter);
        // Stored the way an older program, SQL or a register made elsewhere wrote it.
        h->session().exec("insert into korvel.podezd (id_street, n_dom, litera_doma, korpus, n_podezda, "
                          "data_montaga, data_nachisl) values (:s, 5, :l, :k, 1, '2024-01-01', '2030-01-01')",
                          {{"s", streetId}, {"l", storedLetter}, {"k", stored}});
        QDialog* w = nullptr;
        if (editing) {
            // In edit mode a second entrance at house 6 is made current and its house is changed
            // to 5, so the change collides with the row inserted above.
            const int other = h->fixture().entrance(streetId, 6, 1, QString(), QStringLiteral("2"));
            h->workstation->entrances().refresh();
            QVERIFY(h->workstation->entrances().locate("id_podezd", other));
            w = h->run(CommandId::EditEntrance);
            typeInto(w, "DBEditEh1", "5");
        } else {
            w = h->run(CommandId::NewEntrance);
            fillNew(w, "МОСКВА", "ТВЕРСКАЯ", 5, 1);
        }
        typeInto(w, "DBEditEh7", typed);
        // DBEditEh4 takes the house letter. In the letter rows the building stays "-" stored and
        // empty typed, so only the letter's case or blanks differ.
        typeInto(w, "DBEditEh4", typedLetter);
        WindowHarness::click(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeMessage().text, QStringLiteral("Такая запись в базе уже имеется"));
        QVERIFY(w->isVisible());
        // House 5 still has only the original entrance, whether the refused save was an insert or
        // an update.
        QCOMPARE(h->count("select count(*) from korvel.podezd where n_dom = 5"), 1);
        QCOMPARE(h->count("select count(*) from korvel.podezd"), editing ? 2 : 1);
        w->close();
    }

    // Another workstation changed the entrance while the editor was open: the editor's save is
    // refused and undoes nothing, whichever column the other change touched; the charge date,
    // which the editor does not show, neither stops nor is undone by a change of another column.
    void staleEditorRefused_data() {
        // The last row touches the charge date, which the editor does not show. It expects no
        // refusal and the operator's house 8 stored next to the other change.
        QTest::addColumn<QString>("elsewhere"); // the other workstation's change
        QTest::addColumn<QString>("kept");      // counts 1 when it is still there
        QTest::addColumn<bool>("refused");
        QTest::newRow("warranty end") << "data_nachisl = '2031-12-31'"
                                      << "data_nachisl = '2031-12-31' and n_dom = 7" << true;
        QTest::newRow("access code") << "parol = 4321"
                                     << "parol = 4321 and n_dom = 7" << true;
        QTest::newRow("maker") << "id_firmi = (select id_firmi from korvel.firma)"
                               << "id_firmi is not null and n_dom = 7" << true;
        QTest::newRow("building and entrance number")
            << "korpus = 'Б', n_podezda = 3"
            << "korpus = 'Б' and n_podezda = 3 and n_dom = 7" << true;
        QTest::newRow("charge date, not shown: the change is stored over it")
            << "data_nachis = '2026-11-30'"
            << "data_nachis = '2026-11-30' and n_dom = 8" << false;
    }
    void staleEditorRefused() {
        QFETCH(QString, elsewhere);
        QFETCH(QString, kept);
        QFETCH(bool, refused);
        const int id = h->fixture().entrance(streetId, 7, 1, QString(), QStringLiteral("-"));
        // Both dates and the charge date get known values, so every row starts from the same
        // stored entrance.
        h->session().exec("update korvel.podezd set data_montaga = '2024-01-01', data_nachisl = "
                          "'2030-01-01', data_nachis = '2026-10-31'");
        h->workstation->entrances().refresh();
        QDialog* w = h->run(CommandId::EditEntrance);
        // The operator's change, house 7 to 8, is typed before the other connection writes.
        typeInto(w, "DBEditEh1", "8");
        // A separate connection from the same database stands in for another workstation; its
        // update runs outside the harness session.
        auto other = h->database.connect();
        other->exec("update korvel.podezd set " + elsewhere + " where id_podezd = :id", {{"id", id}});
        WindowHarness::click(w, "BitBtn1");
        // The other workstation's change is always still there. In refused rows the house is still
        // 7, so nothing of the editor's was written.
        QCOMPARE(h->count("select count(*) from korvel.podezd where " + kept), 1);
        if (refused) {
            QCOMPARE(h->dialogs.takeMessage().text,
                     QStringLiteral("Данные изменены на другом рабочем месте. Запись перечитана, "
                                    "изменения не сохранены."));
            // The editor shows what is stored now; a second "+" stores the operator's change.
            QVERIFY(w->isVisible());
            // After the refusal the editor reread the row, so the house field shows the stored 7
            // again and the typed 8 is gone.
            QCOMPARE(WindowHarness::child<QLineEdit>(w, "DBEditEh1")->text(), QStringLiteral("7"));
            typeInto(w, "DBEditEh1", "8");
            WindowHarness::click(w, "BitBtn1");
            // Replacing "n_dom = 7" with 8 in the same condition shows that the second save keeps
            // the other change and adds the operator's.
            QCOMPARE(h->count("select count(*) from korvel.podezd where " +
                              QString(kept).replace("n_dom = 7", "n_dom = 8")),
                     1);
        }
        QVERIFY(!w->isVisible());
        // A refusal leaves exactly one message; a save that goes through leaves none.
        QCOMPARE(h->dialogs.takeMessages().size(), refused ? 1 : 0);
    }

    // The "+" of the maker box opens the makers window the main window opens; what is added there
    // can be chosen in the editor at once.
    void plusOpensTheSameDirectoryWindow() {
        // The city is chosen and a house typed so the test can show that this input survives the
        // makers window.
        QDialog* w = h->run(CommandId::NewEntrance);
        choose(w, "DBLookupComboboxEh1", "МОСКВА");
        typeInto(w, "DBEditEh1", "4");
        QDialog* firms = nullptr;
        // The handler acts as the user in the next modal dialog: it types a name into Edit1,
        // presses BitBtn1, closes the dialog and reports Accepted.
        h->dialogs.onNextModal([&](QDialog* d) {
            firms = d;
            WindowHarness::type(WindowHarness::child<QLineEdit>(d, "Edit1"), "вызов");
            WindowHarness::click(d, "BitBtn1");
            d->close();
            return int(QDialog::Accepted);
        });
        WindowHarness::click(w, "AddFirmButton");
        QVERIFY(firms);
        // The dialog opened by the editor's "+" is the very object the Firms command opens from
        // the main window.
        QCOMPARE(firms, h->run(CommandId::Firms));
        firms->close();
        // The name was typed as "вызов" and the box lists "ВЫЗОВ", so the maker list was reloaded
        // without reopening the editor.
        QVERIFY(WindowHarness::child<QComboBox>(w, "DBLookupComboboxEh3")->findText("ВЫЗОВ") >= 0);
        // The entrance typed so far is kept.
        QCOMPARE(WindowHarness::child<QLineEdit>(w, "DBEditEh1")->text(), QStringLiteral("4"));

        // After the cities window the editor starts a new empty entrance.
        h->dialogs.onNextModal([](QDialog* d) {
            // The cities window is only closed, yet the editor still starts afresh, as the check
            // on the house field below shows.
            d->close();
            return int(QDialog::Rejected);
        });
        WindowHarness::click(w, "AddCityButton");
        QVERIFY(WindowHarness::child<QLineEdit>(w, "DBEditEh1")->text().isEmpty());
        w->close();
    }

    // The house field used last time, the editor closed, opened again in either mode, a number
    // typed at once: it lands in the first field shown, never in the house of the earlier visit.
    void everyOpeningStartsInTheFirstField_data() {
        // The expected first widget differs by mode: the city lookup for a new entrance, the maker
        // box (DBLookupComboboxEh3) for the current one, whose city and street lookups are hidden.
        QTest::addColumn<CommandId>("command");
        QTest::addColumn<QString>("first");
        QTest::newRow("new entrance") << CommandId::NewEntrance << QStringLiteral("DBLookupComboboxEh1");
        QTest::newRow("current entrance") << CommandId::EditEntrance << QStringLiteral("DBLookupComboboxEh3");
    }
    void everyOpeningStartsInTheFirstField() {
        QFETCH(CommandId, command);
        QFETCH(QString, first);
        h->fixture().entrance(streetId, 7, 1, QString(), QStringLiteral("-"));
        h->workstation->entrances().refresh();
        // Activates the dialog and waits for the window system. If activation never comes it
        // returns null, so the QCOMPARE against w fails instead of reading the wrong focus.
        auto openActive = [&](CommandId c) {
            QDialog* d = h->run(c);
            if (d) {
                d->activateWindow();
                if (!QTest::qWaitForWindowActive(d))
                    return static_cast<QDialog*>(nullptr);
            }
            return d;
        };
        // Together with the row's command this gives four sequences: new then new, new then edit,
        // edit then new, edit then edit.
        for (CommandId earlier : {CommandId::NewEntrance, CommandId::EditEntrance}) {
            QDialog* w = openActive(earlier);
            QVERIFY(w);
            auto* house = WindowHarness::child<QLineEdit>(w, "DBEditEh1");
            // Focus is left in the house field, then Escape closes the editor with that focus
            // still recorded.
            QTest::mouseClick(house, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), house);
            QTest::keyClick(house, Qt::Key_Escape);
            QVERIFY(!w->isVisible());

            QCOMPARE(openActive(command), w);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            QCOMPARE(focused->objectName(), first);
            const QString before = house->text();
            QTest::keyClicks(focused, "15");
            // "15" typed right after reopening must land elsewhere: the house field keeps what it
            // showed before the keys.
            QCOMPARE(house->text(), before);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!w->isVisible());
        }
        QVERIFY(h->dialogs.messages().isEmpty());
        // Only the fixture's house 7 is stored, so neither Escape nor the typed keys saved
        // anything.
        QCOMPARE(h->scalar("select string_agg(n_dom::text, ',') from korvel.podezd").toString(),
                 QStringLiteral("7"));
    }

    // Opening the city list starts the entrance afresh: the city is chosen first.
    void openingTheCityListStartsAfresh() {
        // A house typed first, to show that opening the city list discards it from the record and
        // the field.
        QDialog* w = h->run(CommandId::NewEntrance);
        typeInto(w, "DBEditEh1", "4");
        QCOMPARE(windows.editor->record().fieldValue("n_dom").toInt(), 4);
        auto* city = WindowHarness::child<ui::DbLookupCombo>(w, "DBLookupComboboxEh1");
        // Opening and closing the popup is enough. No city is picked, yet the record is cleared
        // and stays in Insert.
        city->showPopup();
        city->hidePopup();
        QVERIFY(WindowHarness::child<QLineEdit>(w, "DBEditEh1")->text().isEmpty());
        QVERIFY(!windows.editor->record().fieldValue("n_dom").isValid());
        QCOMPARE(windows.editor->record().state(), db::DataSetState::Insert);
        w->close();
    }

    // One subscriber lives in the only entrance, so deletion is refused until that subscriber row
    // is removed with plain SQL.
    void deletionRefusedWhileSubscribersLive() {
        auto f = h->fixture();
        testsupport::Fixture::Subscriber s;
        s.entrance = f.entrance(streetId, 1, 1);
        s.tariff = f.tariff(100_rub);
        s.benefit = f.benefit(0);
        const qint64 account = f.subscriber(s);
        h->workstation->entrances().refresh();

        QDialog* w = h->run(CommandId::DeleteEntrance);
        QCOMPARE(WindowHarness::child<QLabel>(w, "Label1")->text(),
                 QStringLiteral("Вы действительно хотите удалить выделенный подъезд?"));
        // Button2 closes the question without deleting.
        WindowHarness::click(w, "Button2");
        QVERIFY(!w->isVisible());
        QCOMPARE(h->count("select count(*) from korvel.podezd"), 1);

        w = h->run(CommandId::DeleteEntrance);
        WindowHarness::click(w, "Button1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        // The refusal text must start with the fixed notice and also contain "abonenti", the table
        // that blocks the deletion.
        QVERIFY2(h->dialogs.takeLastMessage().text.startsWith(QStringLiteral(
                     " В этом подъезде имеются зарегестрированные абоненты!\n Для удаления выбраного "
                     "подьезда необходимо удалить \n информацию из таблицы абоненты! \n")) &&
                     h->dialogs.takeLastMessage().text.contains(QStringLiteral("abonenti")),
                 qPrintable(h->dialogs.takeLastMessage().text));
        QVERIFY(!w->isVisible());
        QCOMPARE(h->count("select count(*) from korvel.podezd"), 1);

        // With the subscriber gone, the same confirmation now deletes the entrance and empties the
        // list.
        h->session().exec("delete from korvel.abonenti where id_abonenta = :a", {{"a", account}});
        w = h->run(CommandId::DeleteEntrance);
        WindowHarness::click(w, "Button1");
        QVERIFY(!w->isVisible());
        QCOMPARE(h->count("select count(*) from korvel.podezd"), 0);
        QCOMPARE(h->workstation->entrances().rowCount(), 0);
        QCOMPARE(h->dialogs.takeMessages().size(), 1);
    }

    void chargeDate_data() {
        QTest::addColumn<bool>("all");
        // BitBtn1 confirms for the current entrance, BitBtn3 for every entrance and BitBtn2
        // cancels. expected holds data_nachis of the current entrance, then of the other one,
        // joined by "|".
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected"); // data_nachis of the current and of the other entrance
        QTest::addColumn<bool>("allAfter");
        // Confirming in either form resets allEntrancesMode to false, while cancelling in the all
        // form leaves it set.
        QTest::newRow("one entrance") << false << "BitBtn1"
                                      << "2024-05-31|2020-01-01" << false;
        QTest::newRow("all entrances") << true << "BitBtn3"
                                       << "2024-05-31|2024-05-31" << false;
        QTest::newRow("cancel, single form") << false << "BitBtn2"
                                             << "2020-01-01|2020-01-01" << false;
        QTest::newRow("cancel keeps the all form") << true << "BitBtn2"
                                                   << "2020-01-01|2020-01-01" << true;
    }
    void chargeDate() {
        QFETCH(bool, all);
        QFETCH(QString, button);
        QFETCH(QString, expected);
        QFETCH(bool, allAfter);
        auto f = h->fixture();
        const int current = f.entrance(streetId, 1, 1);
        // Another city's entrance, out of the main window's list.
        const int other = f.entrance(f.street(f.city("ТВЕРЬ"), "МИРА"), 2, 1);
        h->session().exec("update korvel.podezd set data_nachis = '2020-01-01'");
        h->workstation->entrances().refresh();

        subscribers::ChargeDateDialog* d = windows.chargeDate;
        d->setAllEntrancesMode(all);
        d->setChargeDate(QDate(2024, 5, 31));
        // setChargeDate already puts the dialog's record into Edit before the dialog is shown.
        QCOMPARE(d->record().state(), db::DataSetState::Edit);
        h->context->dialogs.showModal(d);
        // Each form shows only its own label and confirm button: Label1 and BitBtn1 for one
        // entrance, Label3 and BitBtn3 for all.
        QCOMPARE(WindowHarness::child<QWidget>(d, "Label1")->isVisible(), !all);
        QCOMPARE(WindowHarness::child<QWidget>(d, "BitBtn1")->isVisible(), !all);
        QCOMPARE(WindowHarness::child<QWidget>(d, "Label3")->isVisible(), all);
        QCOMPARE(WindowHarness::child<QWidget>(d, "BitBtn3")->isVisible(), all);
        WindowHarness::click(d, button);
        QVERIFY(!d->isVisible());
        const QString got =
            h->scalar("select (select data_nachis::text from korvel.podezd where id_podezd = :c) || '|' "
                      "|| (select data_nachis::text from korvel.podezd where id_podezd = :o)",
                      {{"c", current}, {"o", other}})
                .toString();
        QCOMPARE(got, expected);
        QCOMPARE(d->allEntrancesMode(), allAfter);
        // The list's first row carries the new date right away, so the list was refreshed after
        // the update; for a cancel it still holds 2020-01-01.
        QCOMPARE(h->workstation->entrances().value(0, "data_nachis").toDate().toString(Qt::ISODate),
                 expected.section('|', 0, 0));
        QVERIFY(h->dialogs.messages().isEmpty());
    }

    // The main window's list has no entrance (the only one is in another city): the date set by
    // notice printing still goes to every entrance.
    void chargeDateForAllWithoutCurrentEntrance() {
        // The only entrance is in a city the main window does not list, so there is no current
        // entrance at all.
        auto f = h->fixture();
        f.entrance(f.street(f.city("ТВЕРЬ"), "МИРА"), 2, 1);
        h->workstation->entrances().refresh();
        QCOMPARE(h->workstation->entrances().rowCount(), 0);

        subscribers::ChargeDateDialog* d = windows.chargeDate;
        d->setAllEntrancesMode(true);
        d->setChargeDate(QDate(2024, 5, 31));
        // The date set before showing is read back unchanged.
        QCOMPARE(d->chargeDate(), QDate(2024, 5, 31));
        h->context->dialogs.showModal(d);
        WindowHarness::click(d, "BitBtn3");
        QVERIFY(!d->isVisible());
        // Every row, here the single one outside the list, gets the date.
        QCOMPARE(h->scalar("select string_agg(data_nachis::text, ',') from korvel.podezd").toString(),
                 QStringLiteral("2024-05-31"));
        QVERIFY(h->dialogs.messages().isEmpty());
    }
};

QTEST_MAIN(TestEntranceWindows)
#include "test_entrance_windows.moc"
