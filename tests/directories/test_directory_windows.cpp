// The six directory windows through their controls on a real database: add, duplicates, empty
// entries, changes, deletions refused while in use, capitals, key filters and the closing steps.
#include "directories/windows/install_windows.h"
#include "platform/db/dataset.h"
#include "platform/money/money.h"
#include "tests/support/window_harness.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

using shell::CommandId;
using testsupport::WindowHarness;
using namespace testsupport::literals;

namespace {

// The six directory commands, in the order everyCommandRegistered walks them;
// unconfirmedChangeDiscardedOnClose_data also uses them as its row names, through
// shell::commandName.
const CommandId kDirectoryCommands[] = {CommandId::Cities,   CommandId::Streets, CommandId::Tariffs,
                                        CommandId::Benefits, CommandId::Firms,   CommandId::EquipmentTypes};

// %1 is the table and %2 the field. The field is cast to text so one string parameter :v works for
// names and numbers alike. The expected text must match the database's text form exactly. For
// example, kCount.arg("tarifi", "znachenie") with v = "250.10" counts only a tariff whose value
// reads back as 250.10.
const QString kCount = QStringLiteral("select count(*) from korvel.%1 where %2::text = :v");

// A row for each directory with what it needs: a city for the streets, a firm for the types.
void prepareMasters(WindowHarness& h) {
    // The fixture adds rows to the harness's database. Both masters exist before init opens the
    // main lists.
    auto f = h.fixture();
    // The master of the streets. prepareRows and changeRereadsTheSubscribersWhoHaveIt find its id
    // by this name, and the change and stale tests select it as "ГОРОД".
    f.city(QStringLiteral("ГОРОД"));
    // The master of the equipment types. kAddType takes its id from korvel.firma, so a type can
    // only be added once a firm exists.
    f.firm(QStringLiteral("ФИРМА"));
}

// Adds one type "ТИП" for every firm row. The statement ends on "from korvel.firma", so a where
// clause can be appended to it. deleteRefusedWhileInUse does this to give only "ФИРМА" a type once
// a second firm exists.
const QString kAddType =
    QStringLiteral("insert into korvel.oborudovanie (id_firmi, tip) select id_firmi, 'ТИП' "
                   "from korvel.firma");

// Besides the masters, a row in each of the other directories, to change or delete.
void prepareRows(WindowHarness& h) {
    auto f = h.fixture();
    // h.count returns the query's single value. Here that value is the city's id, not a count. The
    // street is stored under "ГОРОД".
    f.street(h.count("select id_gorod from korvel.gorod where city = 'ГОРОД'"), "УЛИЦА");
    // The values 100 and 10 are the ones the stale-change rows check for, as "znachenie = 100" and
    // "znachl = 10", after a description-only change elsewhere.
    f.tariff(100_rub, "СТАРЫЙ");
    f.benefit(10, "СТАРАЯ");
    // The type goes in through plain SQL on the harness session rather than a fixture call.
    h.session().exec(kAddType);
}

// The window's own list: the lower grid under a master list, else the only one.
ui::DbGrid* listGrid(QWidget* window) {
    // Windows with a master list (streets under cities, types under firms) show their own rows in
    // DBGridEh2. The others have only DBGridEh1.
    if (auto* lower = WindowHarness::child<ui::DbGrid>(window, "DBGridEh2"))
        return lower;
    return WindowHarness::child<ui::DbGrid>(window, "DBGridEh1");
}

// The tariffs' change button warns that a changed tariff changes the debts (the other directories
// change without a word): the warning is taken, or the test fails when it is missing.
bool takeChangeWarning(WindowHarness& h, CommandId action) {
    // Only the tariffs window warns. For every other action nothing is taken and the check passes.
    if (action != CommandId::Tariffs)
        return true;
    // The pending message is taken, so it does not count in later message checks. Its caption and
    // the phrase inside its text identify the tariff warning.
    const ui::ScriptedDialogs::Message m = h.dialogs.takeMessage();
    return m.caption == QStringLiteral("Внимание!!!") && m.text.contains(QStringLiteral("Изменить тариф"));
}

// The master list above it; null when the window has none.
ui::DbGrid* masterGrid(QWidget* window) {
    // The presence of DBGridEh2 marks a master-detail window, and only then is DBGridEh1 the
    // master. Single-list windows return null, so callers skip the master selection.
    return WindowHarness::child<ui::DbGrid>(window, "DBGridEh2")
               ? WindowHarness::child<ui::DbGrid>(window, "DBGridEh1")
               : nullptr;
}

} // namespace

// Each test function gets a fresh harness from init and loses it in cleanup, so windows opened in
// one test are not found by the next.
class TestDirectoryWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowHarness> h;

private slots:
    // QtTest calls init before every test function and before every data row. The order matters:
    // masters are stored, then the windows are installed, then the main lists are opened, so those
    // lists already contain "ГОРОД" and "ФИРМА".
    void init() {
        h = std::make_unique<WindowHarness>();
        prepareMasters(*h);
        directories::installWindows(*h->context);
        h->workstation->openLists();
    }
    // Destroying the harness after each run takes its windows and main window with it.
    void cleanup() { h.reset(); }

    void everyCommandRegistered() {
        // No window is made before it is first opened.
        QVERIFY(h->mainWindow->findChildren<QDialog*>().isEmpty());
        // Each command must open a visible dialog. The command's name is the failure text, so a
        // missing registration names itself.
        for (CommandId action : kDirectoryCommands) {
            // h->run performs the command and returns the dialog it shows, or null.
            QDialog* w = h->run(action);
            QVERIFY2(w, qPrintable(shell::commandName(action)));
            QVERIFY(w->isVisible());
            // Closing only hides the window. The second run must hand back the very same pointer.
            w->close();
            // The same window each time.
            QCOMPARE(h->run(action), w);
            w->close();
        }
    }

    // typed2 is the description for the windows with an Edit2 (tariffs, benefits) and is empty
    // where there is none. stored is the field's text form that kCount must find exactly once
    // after the add.
    void addDuplicateEmpty_data() {
        QTest::addColumn<CommandId>("action");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("typed2");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("duplicate");
        QTest::addColumn<QString>("empty");
        // Names are typed in lower case and expected in capitals, because the entry field raises
        // them as they are typed.
        QTest::newRow("cities") << CommandId::Cities << "gorod"
                                << "city"
                                << "новгород"
                                << ""
                                << "НОВГОРОД"
                                << "Такой город уже зарегистрирован"
                                << "Введите или измените название города";
        QTest::newRow("streets") << CommandId::Streets << "street"
                                 << "street"
                                 << "ленина ул."
                                 << ""
                                 << "ЛЕНИНА УЛ."
                                 << "Такая улица в этом городе уже зарегистрирована."
                                 << "Введите или измените название улицы.";
        // The comma is typed as the operator enters it, and the value must come back as exactly
        // 250.10, kopecks included.
        QTest::newRow("tariffs, kopecks exact") << CommandId::Tariffs << "tarifi"
                                                << "znachenie"
                                                << "250,10"
                                                << "абонплата"
                                                << "250.10"
                                                << "Такой тариф уже зарегестрирован"
                                                << "Введите или измените значение тарифа в рублях!";
        // Zero roubles is a value, not an empty entry: "0" is stored and reads back as "0.00".
        QTest::newRow("tariff of 0 roubles") << CommandId::Tariffs << "tarifi"
                                             << "znachenie"
                                             << "0"
                                             << ""
                                             << "0.00"
                                             << "Такой тариф уже зарегестрирован"
                                             << "Введите или измените значение тарифа в рублях!";
        // The benefit is a whole percent, stored as 20 with the description in capitals.
        QTest::newRow("benefits") << CommandId::Benefits << "lgota"
                                  << "znachl"
                                  << "20"
                                  << "пенсионер"
                                  << "20"
                                  << "Такая льгота уже зарегестрирована!"
                                  << "Введите или измените значение льготы в %!";
        QTest::newRow("firms") << CommandId::Firms << "firma"
                               << "name"
                               << "элтис"
                               << ""
                               << "ЭЛТИС"
                               << "Такой производитель оборудования уже зарегестрирован"
                               << "Введите название фирмы производителя оборудования";
        QTest::newRow("equipment types") << CommandId::EquipmentTypes << "oborudovanie"
                                         << "tip"
                                         << "dp-400"
                                         << ""
                                         << "DP-400"
                                         << "Такая запись в базе уже имеется"
                                         << "Введите или измените тип оборудования";
    }
    // A single window is taken through three steps: an empty "+" is refused, a typed entry is
    // added, and the same entry again is refused as a duplicate. The row count is checked after
    // each step.
    void addDuplicateEmpty() {
        QFETCH(CommandId, action);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, typed2);
        QFETCH(QString, stored);
        QFETCH(QString, duplicate);
        QFETCH(QString, empty);
        QDialog* w = h->run(action);
        QVERIFY(w);
        auto* edit1 = WindowHarness::child<QLineEdit>(w, "Edit1");
        auto* edit2 = WindowHarness::child<QLineEdit>(w, "Edit2");
        const QString countSql = kCount.arg(table, field);
        // The whole table is counted rather than the one value. The grid check below compares
        // against it: one city and one firm exist from init, while streets and types start with
        // none.
        const qint64 before = h->count(QStringLiteral("select count(*) from korvel.") + table);

        // Empty entry: the message, nothing stored (a description alone is not enough).
        if (edit2)
            WindowHarness::type(edit2, typed2);
        WindowHarness::click(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text, empty);
        QCOMPARE(h->count(QStringLiteral("select count(*) from korvel.") + table), before);

        // Add: typed as the operator types, stored in capitals (and exactly to the kopeck).
        WindowHarness::type(edit1, typed);
        // typed.toUpper() leaves digits and commas unchanged, so the same check covers the tariff
        // and benefit values.
        QCOMPARE(edit1->text(), typed.toUpper());
        if (edit2)
            QCOMPARE(edit2->text(), typed2.toUpper());
        // The message count is taken before the click and compared after it. A successful add must
        // show no dialog.
        const int messages = h->dialogs.takeMessages().size();
        WindowHarness::click(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeMessages().size(), messages);
        QCOMPARE(h->count(countSql, {{"v", stored}}), 1);
        // A successful add clears the entry fields for the next entry.
        QVERIFY(edit1->text().isEmpty());
        if (edit2) {
            QVERIFY(edit2->text().isEmpty());
            // The description is stored too, in capitals, in the opisanie column.
            QCOMPARE(h->count(kCount.arg(table, "opisanie"), {{"v", typed2.toUpper()}}), 1);
            // The add cleared the description, so it is typed again. The duplicate attempt then
            // carries the same pair as the first add.
            WindowHarness::type(edit2, typed2);
        }
        // The list re-reads after the add. Example: cities start with one row, so the grid shows
        // 2; streets start with none under "ГОРОД", so it shows 1.
        QCOMPARE(listGrid(w)->model()->rowCount(), int(before + 1));

        // The same again: refused by the database, reported, entries cleared, still one row.
        WindowHarness::type(edit1, typed);
        WindowHarness::click(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text, duplicate);
        QCOMPARE(h->count(countSql, {{"v", stored}}), 1);
        QVERIFY(edit1->text().isEmpty());
        // The refused insert must leave no transaction open on the workstation's session.
        // Otherwise later statements would run inside it.
        QCOMPARE(h->workstation->session().inTransaction(), false);
        w->close();
    }

    void keyFilters_data() {
        QTest::addColumn<CommandId>("action");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // A second comma stays, for the reading to refuse (see refusedValues), rather than vanish.
        QTest::newRow("tariff value: digits and commas") << CommandId::Tariffs << "Edit1"
                                                         << "1a2,5,0 "
                                                         << "12,5,0";
        // The benefit field keeps digits only. Commas and the minus sign are dropped, so "1a2,5-"
        // shows as "125".
        QTest::newRow("benefit: digits only") << CommandId::Benefits << "Edit1"
                                              << "1a2,5-"
                                              << "125";
        QTest::newRow("tariff description: capitals") << CommandId::Tariffs << "Edit2"
                                                      << "льготный 1"
                                                      << "ЛЬГОТНЫЙ 1";
        QTest::newRow("city: capitals") << CommandId::Cities << "Edit1"
                                        << "москва"
                                        << "МОСКВА";
        // Twenty-two letters are typed and the field keeps the first twenty, raised to capitals.
        QTest::newRow("city: at most 20 characters") << CommandId::Cities << "Edit1"
                                                     << "абвгдеёжзийклмнопрстуф"
                                                     << "АБВГДЕЁЖЗИЙКЛМНОПРСТ";
        // The DBEditEh1 bound fields are hidden until the change button shows them, so these rows
        // go through BitBtn3 first.
        QTest::newRow("street rename: capitals") << CommandId::Streets << "DBEditEh1"
                                                 << "тверская"
                                                 << "ТВЕРСКАЯ";
        QTest::newRow("firm rename: capitals") << CommandId::Firms << "DBEditEh1"
                                               << "вызов"
                                               << "ВЫЗОВ";
    }
    void keyFilters() {
        QFETCH(CommandId, action);
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // A street under the only city gives the streets window a current row to rename. The id
        // comes from h->count as in prepareRows.
        h->fixture().street(h->count("select id_gorod from korvel.gorod"), "УЛИЦА");
        QDialog* w = h->run(action);
        auto* e = WindowHarness::child<QLineEdit>(w, edit);
        QVERIFY(e);
        // A hidden field is a bound one. The change button shows it, and selectAll makes the typed
        // text replace the row's current value, so only the typed text is compared.
        if (!e->isVisible()) {
            WindowHarness::click(w, "BitBtn3");
            QVERIFY(e->isVisible());
            e->selectAll();
        }
        WindowHarness::type(e, typed);
        QCOMPARE(e->text(), shown);
        w->close();
    }

    void change_data() {
        QTest::addColumn<CommandId>("action");
        // column is the grid column where shown appears: 0 for names, 1 for tariffs and benefits,
        // whose rows are picked by description.
        QTest::addColumn<QString>("shown"); // the row to select, as the grid shows it
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("check"); // counts 1 after the change
        QTest::addColumn<QString>("warning");
        QTest::newRow("cities") << CommandId::Cities << "ГОРОД" << 0 << "тверь"
                                << "select count(*) from korvel.gorod where city = 'ТВЕРЬ'"
                                << "";
        QTest::newRow("streets")
            << CommandId::Streets << "УЛИЦА" << 0 << "мира"
            << "select count(*) from korvel.street s join korvel.gorod g using (id_gorod) "
               "where s.street = 'МИРА' and g.city = 'ГОРОД'"
            << "";
        // A non-empty warning column marks the one directory whose change button shows a warning
        // first.
        QTest::newRow("tariffs: value with kopecks")
            << CommandId::Tariffs << "СТАРЫЙ" << 1 << "310,55"
            << "select count(*) from korvel.tarifi where znachenie = 310.55 "
               "and opisanie = 'СТАРЫЙ'"
            << "warn";
        QTest::newRow("benefits") << CommandId::Benefits << "СТАРАЯ" << 1 << "15"
                                  << "select count(*) from korvel.lgota where znachl = 15"
                                  << "";
        QTest::newRow("firms") << CommandId::Firms << "ФИРМА" << 0 << "бастион"
                               << "select count(*) from korvel.firma where name = 'БАСТИОН'"
                               << "";
        QTest::newRow("equipment types") << CommandId::EquipmentTypes << "ТИП" << 0 << "трубка"
                                         << "select count(*) from korvel.oborudovanie where tip = 'ТРУБКА'"
                                         << "";
    }
    // The selected row is opened through BitBtn3, the optional warning is checked, the bound field
    // is rewritten and confirmed with BitBtn1, and then the check query must find the changed row.
    void change() {
        QFETCH(CommandId, action);
        QFETCH(QString, shown);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, check);
        QFETCH(QString, warning);
        prepareRows(*h);
        QDialog* w = h->run(action);
        QVERIFY(WindowHarness::selectRow(listGrid(w), shown, column));
        auto* bound = WindowHarness::child<QLineEdit>(w, "DBEditEh1");
        // Until the change button is pressed, the bound field is hidden and the entry fields are
        // in use.
        QVERIFY(!bound->isVisible());
        const int messages = h->dialogs.takeMessages().size();
        WindowHarness::click(w, "BitBtn3");
        if (!warning.isEmpty()) {
            QCOMPARE(h->dialogs.takeMessages().size(), messages + 1);
            QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Внимание!!!"));
            // The warning text is laid out with a run of 34 blanks, the heading and a line break,
            // then 18 blanks before the body.
            QVERIFY(h->dialogs.takeLastMessage().text.startsWith(QString(34, ' ') + "Внимание!!! \n" +
                                                                 QString(18, ' ')));
            QVERIFY(h->dialogs.takeLastMessage().text.endsWith(
                "\n\"Изменить тариф\" пункт \"Правка\" Главного меню"));
        } else {
            // No warning for the other directories: the change button raises no dialog.
            QCOMPARE(h->dialogs.takeMessages().size(), messages);
        }
        QVERIFY(bound->isVisible());
        bound->selectAll();
        WindowHarness::type(bound, typed);
        WindowHarness::click(w, "BitBtn1");
        QCOMPARE(h->count(check), 1);
        QVERIFY(!bound->isVisible());
        // After the confirm, the only message left is the tariff warning, if there was one. The
        // stored change itself reports nothing.
        QCOMPARE(h->dialogs.takeMessages().size(), messages + (warning.isEmpty() ? 0 : 1));
        w->close();
    }

    // A change typed and not confirmed with "+" is gone when the window closes.
    void unconfirmedChangeDiscardedOnClose_data() {
        QTest::addColumn<CommandId>("action");
        for (CommandId a : kDirectoryCommands)
            QTest::newRow(qPrintable(shell::commandName(a))) << a;
    }
    void unconfirmedChangeDiscardedOnClose() {
        QFETCH(CommandId, action);
        prepareRows(*h);
        // All six tables are joined into one string, so a change to any of them shows as a
        // difference. prepareRows fills every table, so no string_agg part is null; a null part
        // would make the whole string null.
        const QString dump =
            "select (select string_agg(city, ',') from korvel.gorod) || (select string_agg(street, ',') "
            "from korvel.street) || (select string_agg(znachenie::text || opisanie, ',') from "
            "korvel.tarifi) || (select string_agg(znachl::text || opisanie, ',') from korvel.lgota) || "
            "(select string_agg(name, ',') from korvel.firma) || (select string_agg(tip, ',') from "
            "korvel.oborudovanie)";
        const QString before = h->scalar(dump).toString();
        QDialog* w = h->run(action);
        // No row is selected explicitly, so the change opens on the window's current row.
        WindowHarness::click(w, "BitBtn3");
        QVERIFY(takeChangeWarning(*h, action));
        auto* bound = WindowHarness::child<QLineEdit>(w, "DBEditEh1");
        bound->selectAll();
        // Typed into the bound field and left unconfirmed before the window closes.
        WindowHarness::type(bound, "9");
        w->close();
        QCOMPARE(h->scalar(dump).toString(), before);
        // Reopening gives the same window, with the bound field hidden again, so the pending
        // change did not survive the close.
        QVERIFY(h->run(action) == w);
        QVERIFY(!bound->isVisible());
        WindowHarness::click(w, "BitBtn1"); // nothing pending: the add path, with its empty-entry message
        QCOMPARE(h->scalar(dump).toString(), before);
        QVERIFY(h->dialogs.takeLastMessage().text.startsWith("Введите"));
        w->close();
    }

    void deleteRefusedWhileInUse_data() {
        QTest::addColumn<CommandId>("action");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("release"); // removes what keeps the row in use
        QTest::addColumn<QString>("gone");    // counts 0 once the row is deleted
        // The city "ДРУГОЙ" holds the street "ЗАНЯТАЯ". The release removes the subscribers, then
        // the entrances, then that street, leaving the city free to delete.
        QTest::newRow("city with a street") << CommandId::Cities << "ДРУГОЙ" << 0
                                            << " В этом городе есть зарегистрированные улицы! \n Для "
                                               "удаления выбраного города необходимо удалить \n "
                                               "информацию из таблицы улицы! "
                                            << "delete from korvel.abonenti;delete from korvel.podezd;delete "
                                               "from korvel.street where street = 'ЗАНЯТАЯ'"
                                            << "select count(*) from korvel.gorod where city = 'ДРУГОЙ'";
        // The street carries the entrance that deleteRefusedWhileInUse builds. The subscribers and
        // entrances go before the second delete.
        QTest::newRow("street with an entrance")
            << CommandId::Streets << "ЗАНЯТАЯ" << 0
            << "  На этой улице есть зарегистрированные подъезды! \n Для удаления выбраной улици необходимо "
               "удалить "
               "\n информацию из таблицы подъезды! "
            << "delete from korvel.abonenti;delete from korvel.podezd"
            << "select count(*) from korvel.street where street = 'ЗАНЯТАЯ'";
        // The tariff and benefit rows are selected in column 1, by description, and released by
        // deleting the one subscriber that uses both.
        QTest::newRow("tariff of a subscriber")
            << CommandId::Tariffs << "ЗАНЯТЫЙ" << 1
            << "Этот тариф используется! \n Для удаления выбраного тарифа необходимо удалить \n информацию "
               "из "
               "таблицы абоненты! "
            << "delete from korvel.abonenti"
            << "select count(*) from korvel.tarifi where opisanie = 'ЗАНЯТЫЙ'";
        QTest::newRow("benefit of a subscriber")
            << CommandId::Benefits << "ЗАНЯТАЯ" << 1
            << "Этот льгота используется! \n Для удаления выбраной льготы необходимо удалить \n информацию "
               "из "
               "таблицы абоненты! "
            << "delete from korvel.abonenti"
            << "select count(*) from korvel.lgota where opisanie = 'ЗАНЯТАЯ'";
        // "ФИРМА" is in use only through its equipment type, added by kAddType limited to that
        // firm, and not through any entrance.
        QTest::newRow("firm with a type and no entrance")
            << CommandId::Firms << "ФИРМА" << 0
            << " Оборудование этого производителя используется! \n Для удаления выбраного производителя "
               "необходимо "
               "удалить \n информацию из таблиц оборудование и подъезды!"
            << "delete from korvel.oborudovanie"
            << "select count(*) from korvel.firma where name = 'ФИРМА'";
        // "МОНТАЖНИК" is in use only as an entrance's firm. Setting id_firmi to null on the
        // entrances releases it, and the entrance stays.
        QTest::newRow("firm of an entrance") << CommandId::Firms << "МОНТАЖНИК" << 0
                                             << " Оборудование этого производителя используется! \n Для "
                                                "удаления выбраного производителя необходимо "
                                                "удалить \n информацию из таблиц оборудование и подъезды!"
                                             << "update korvel.podezd set id_firmi = null"
                                             << "select count(*) from korvel.firma where name = 'МОНТАЖНИК'";
    }
    // Every row carries the same in-use setup, so each window meets the reference its row is
    // about. First the delete button must refuse with the exact message and keep the row. Then,
    // once the release statements have run, it must delete the row at once.
    void deleteRefusedWhileInUse() {
        QFETCH(CommandId, action);
        QFETCH(QString, shown);
        QFETCH(int, column);
        QFETCH(QString, message);
        QFETCH(QString, release);
        QFETCH(QString, gone);
        auto f = h->fixture();
        const int other = f.city("ДРУГОЙ");
        const int street = f.street(other, "ЗАНЯТАЯ");
        const int fitter = f.firm("МОНТАЖНИК");
        // The entrance sits on street "ЗАНЯТАЯ" and names "МОНТАЖНИК" as its firm. This single
        // entrance makes both the street and that firm in use.
        const int entrance = f.entrance(street, 1, 1, QString(), QString(), fitter);
        // Only "ФИРМА" gets a type. "МОНТАЖНИК" stays in use through the entrance alone.
        h->session().exec(kAddType + " where name = 'ФИРМА'");
        testsupport::Fixture::Subscriber s;
        s.entrance = entrance;
        s.tariff = f.tariff(120_rub, "ЗАНЯТЫЙ");
        s.benefit = f.benefit(50, "ЗАНЯТАЯ");
        f.subscriber(s);

        QDialog* w = h->run(action);
        // In a master-detail window the street list shows only the selected city's streets, so
        // "ДРУГОЙ" is selected first to list "ЗАНЯТАЯ".
        if (auto* master = masterGrid(w))
            QVERIFY(WindowHarness::selectRow(master, "ДРУГОЙ"));
        ui::DbGrid* grid = listGrid(w);
        QVERIFY(WindowHarness::selectRow(grid, shown, column));
        WindowHarness::click(w, "BitBtn2");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        QCOMPARE(h->dialogs.takeLastMessage().text, message);
        // The refused row is still stored.
        QCOMPARE(h->count(gone), 1);

        // Statements are split on ";" with no blank. staleChangeRefused splits its own on "; ".
        for (const QString& statement : release.split(';'))
            h->session().exec(statement);
        const int messages = h->dialogs.takeMessages().size();
        // The row is selected again before the second delete.
        QVERIFY(WindowHarness::selectRow(grid, shown, column));
        WindowHarness::click(w, "BitBtn2");
        QCOMPARE(h->dialogs.takeMessages().size(), messages); // deleted at once, no question
        QCOMPARE(h->count(gone), 0);
        w->close();
    }

    // Nothing refers to equipment types: the selected type is deleted at once.
    void equipmentTypeDeleted() {
        // One type under the only firm, nothing else needed.
        h->session().exec(kAddType);
        QDialog* w = h->run(CommandId::EquipmentTypes);
        QVERIFY(WindowHarness::selectRow(listGrid(w), "ТИП"));
        WindowHarness::click(w, "BitBtn2");
        QCOMPARE(h->count("select count(*) from korvel.oborudovanie"), 0);
        // No dialog at all, not even a confirmation question.
        QVERIFY(h->dialogs.messages().isEmpty());
        w->close();
    }

    // A row stored under the master selected in the upper list; the same name under another master.
    void detailRowsFollowTheSelectedMaster_data() {
        QTest::addColumn<CommandId>("action");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("check");
        QTest::newRow("streets")
            << CommandId::Streets << "ВТОРОЙ"
            << "select string_agg(g.city, ',' order by g.city) from korvel.street s join "
               "korvel.gorod g using (id_gorod) where s.street = 'ОБЩАЯ'";
        QTest::newRow("types")
            << CommandId::EquipmentTypes << "ВТОРАЯ"
            << "select string_agg(f.name, ',' order by f.name) from korvel.oborudovanie o join "
               "korvel.firma f using (id_firmi) where o.tip = 'ОБЩАЯ'";
    }
    void detailRowsFollowTheSelectedMaster() {
        QFETCH(CommandId, action);
        QFETCH(QString, other);
        QFETCH(QString, check);
        auto f = h->fixture();
        // A second city or firm, so each master-detail window has two masters to choose between.
        action == CommandId::Streets ? f.city(other) : f.firm(other);
        QDialog* w = h->run(action);
        auto* master = WindowHarness::child<ui::DbGrid>(w, "DBGridEh1");
        auto* edit = WindowHarness::child<QLineEdit>(w, "Edit1");
        // The added row is stored under whichever master is selected in DBGridEh1, here the second
        // one.
        QVERIFY(WindowHarness::selectRow(master, other));
        WindowHarness::type(edit, "общая");
        WindowHarness::click(w, "BitBtn1");
        // The check lists the masters holding a row named "ОБЩАЯ", in name order. After the first
        // add that is only the second master.
        QCOMPARE(h->scalar(check).toString(), other);
        QCOMPARE(WindowHarness::child<ui::DbGrid>(w, "DBGridEh2")->model()->rowCount(), 1);
        // The same name under the other master is a different row.
        QVERIFY(WindowHarness::selectRow(master, action == CommandId::Streets ? "ГОРОД" : "ФИРМА"));
        QCOMPARE(WindowHarness::child<ui::DbGrid>(w, "DBGridEh2")->model()->rowCount(), 0);
        WindowHarness::type(edit, "общая");
        WindowHarness::click(w, "BitBtn1");
        QVERIFY(h->dialogs.messages().isEmpty());
        // The same name is accepted a second time without a duplicate message, because it is under
        // a different master. The check then lists two masters.
        QCOMPARE(h->scalar(check).toString().split(',').size(), 2);
        w->close();
    }

    // Pressing the change button of the tariffs, closing the warning and pressing "+" adds (here:
    // refuses the empty entry), since nothing put the row into edit state.
    void tariffWarningWithoutTypingGoesDownTheAddPath() {
        h->fixture().tariff(100_rub, "Т");
        QDialog* w = h->run(CommandId::Tariffs);
        // Only the warning appears. The bound fields stay hidden and the row is not put into edit
        // state.
        WindowHarness::click(w, "BitBtn3");
        QVERIFY(takeChangeWarning(*h, CommandId::Tariffs));
        WindowHarness::click(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().text,
                 QStringLiteral("Введите или измените значение тарифа в рублях!"));
        // Both bound fields of the tariffs window, value and description, are still hidden after
        // "+" took the add path.
        QVERIFY(!WindowHarness::child<QLineEdit>(w, "DBEditEh1")->isVisible());
        QVERIFY(!WindowHarness::child<QLineEdit>(w, "DBEditEh2")->isVisible());
        w->close();
    }

    // Another workstation changed the row while its change was being typed here: the change is
    // refused with the message, nothing of the other change is undone, and the list shows it.
    void staleChangeRefused_data() {
        QTest::addColumn<CommandId>("action");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("elsewhere"); // the other workstation's statement
        QTest::addColumn<QString>("kept");      // counts 1 while its change stands
        QTest::newRow("cities") << CommandId::Cities << "ГОРОД" << 0
                                << "update korvel.gorod set city = 'ДРУГОЙ'"
                                << "select count(*) from korvel.gorod where city = 'ДРУГОЙ'";
        QTest::newRow("streets") << CommandId::Streets << "УЛИЦА" << 0
                                 << "update korvel.street set street = 'ДРУГАЯ'"
                                 << "select count(*) from korvel.street where street = 'ДРУГАЯ'";
        QTest::newRow("tariffs: value")
            << CommandId::Tariffs << "СТАРЫЙ" << 1 << "update korvel.tarifi set znachenie = 150.25"
            << "select count(*) from korvel.tarifi where znachenie = 150.25 "
               "and opisanie = 'СТАРЫЙ'";
        QTest::newRow("tariffs: description")
            << CommandId::Tariffs << "СТАРЫЙ" << 1 << "update korvel.tarifi set opisanie = 'НОВЫЙ'"
            << "select count(*) from korvel.tarifi where znachenie = 100 and opisanie = 'НОВЫЙ'";
        QTest::newRow("benefits: percent")
            << CommandId::Benefits << "СТАРАЯ" << 1 << "update korvel.lgota set znachl = 30"
            << "select count(*) from korvel.lgota where znachl = 30 "
               "and opisanie = 'СТАРАЯ'";
        QTest::newRow("benefits: description")
            << CommandId::Benefits << "СТАРАЯ" << 1 << "update korvel.lgota set opisanie = 'НОВАЯ'"
            << "select count(*) from korvel.lgota where znachl = 10 and opisanie = 'НОВАЯ'";
        QTest::newRow("firms") << CommandId::Firms << "ФИРМА" << 0
                               << "update korvel.firma set name = 'ДРУГАЯ'"
                               << "select count(*) from korvel.firma where name = 'ДРУГАЯ'";
        QTest::newRow("equipment types")
            << CommandId::EquipmentTypes << "ТИП" << 0 << "update korvel.oborudovanie set tip = 'ДРУГОЙ'"
            << "select count(*) from korvel.oborudovanie where tip = 'ДРУГОЙ'";
        QTest::newRow("deleted meanwhile") << CommandId::Cities << "ГОРОД" << 0
                                           << "insert into korvel.gorod (city) values ('ДРУГОЙ'); "
                                              "delete from korvel.street; delete from korvel.gorod "
                                              "where city = 'ГОРОД'"
                                           << "select count(*) from korvel.gorod";
    }
    // The change is typed here but not confirmed. A second connection then changes or deletes the
    // row. The confirm must be refused with the re-read message, leave the other change standing
    // and hide the bound field.
    void staleChangeRefused() {
        QFETCH(CommandId, action);
        QFETCH(QString, shown);
        QFETCH(int, column);
        QFETCH(QString, elsewhere);
        QFETCH(QString, kept);
        prepareRows(*h);
        QDialog* w = h->run(action);
        QVERIFY(WindowHarness::selectRow(listGrid(w), shown, column));
        WindowHarness::click(w, "BitBtn3");
        QVERIFY(takeChangeWarning(*h, action));
        auto* bound = WindowHarness::child<QLineEdit>(w, "DBEditEh1");
        bound->selectAll();
        // "45" is typed whatever the field holds, a name or a number. Only the refusal matters,
        // not the value.
        WindowHarness::type(bound, "45");
        // A separate connection to the same database, so the statement runs outside this window's
        // session, as another workstation's would.
        auto other = h->database.connect();
        // Statements are split on "; ", the separator used in the data rows.
        for (const QString& statement : elsewhere.split("; "))
            other->exec(statement);
        WindowHarness::click(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeMessage().text,
                 QStringLiteral("Данные изменены на другом рабочем месте. Запись перечитана, изменения не "
                                "сохранены."));
        // The other workstation's change is still there. For "deleted meanwhile" only the inserted
        // "ДРУГОЙ" remains, so the table counts 1.
        QCOMPARE(h->count(kept), 1);
        QVERIFY(!bound->isVisible());
        // Read again: a row renamed (or deleted) elsewhere is no longer listed under its old name.
        const bool renamed = !elsewhere.contains("znachenie") && !elsewhere.contains("znachl");
        QCOMPARE(WindowHarness::selectRow(listGrid(w), shown, column), !renamed);
        w->close();
    }

    // A refused change is reported with the server's text and stays on screen to be corrected.
    void refusedChangeShowsTheServersText() {
        auto f = h->fixture();
        f.city("ВТОРОЙ");
        QDialog* w = h->run(CommandId::Cities);
        // "ВТОРОЙ" is renamed to "ГОРОД", a name the table already holds.
        QVERIFY(WindowHarness::selectRow(WindowHarness::child<ui::DbGrid>(w, "DBGridEh1"), "ВТОРОЙ"));
        WindowHarness::click(w, "BitBtn3");
        auto* bound = WindowHarness::child<QLineEdit>(w, "DBEditEh1");
        bound->selectAll();
        WindowHarness::type(bound, "город");
        WindowHarness::click(w, "BitBtn1");
        QCOMPARE(h->dialogs.takeLastMessage().caption, QStringLiteral("Ошибка"));
        // The reported text is the server's and names the unique constraint on the city name.
        QVERIFY(h->dialogs.takeLastMessage().text.contains("gorod_city_key"));
        // The bound field stays open with the typed name, and the original row is unchanged.
        QVERIFY(bound->isVisible());
        QCOMPARE(h->count("select count(*) from korvel.gorod where city = 'ВТОРОЙ'"), 1);
        w->close();
    }

    // Closing a directory tells the main window; the streets window re-reads its street list.
    void closingRefreshesTheMainLists() {
        // The spy counts directoriesChanged, which is raised when a directory window closes.
        QSignalSpy changed(h->workstation.get(), &shell::Workstation::directoriesChanged);
        QDialog* cities = h->run(CommandId::Cities);
        // "б" is raised to "Б" and added. The main city list then holds it and "ГОРОД", hence 2
        // rows.
        WindowHarness::type(WindowHarness::child<QLineEdit>(cities, "Edit1"), "б");
        WindowHarness::click(cities, "BitBtn1");
        cities->close();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(h->workstation->cities().rowCount(), 2);

        // No street exists yet, so the main street list is empty before the streets window opens.
        QCOMPARE(h->workstation->streets().rowCount(), 0);
        QDialog* streets = h->run(CommandId::Streets);
        // The city shown in row 0 of the main list is selected as master, so the new street goes
        // under a city the main list knows.
        QVERIFY(WindowHarness::selectRow(
            WindowHarness::child<ui::DbGrid>(streets, "DBGridEh1"),
            h->workstation->cities().text(0, h->workstation->cities().fieldIndex("city"))));
        WindowHarness::type(WindowHarness::child<QLineEdit>(streets, "Edit1"), "новая");
        WindowHarness::click(streets, "BitBtn1");
        streets->close();
        QCOMPARE(changed.count(), 2);
        // The second close raised the signal again, and the main street list was re-read to show
        // the new street.
        QCOMPARE(h->workstation->streets().rowCount(), 1);
    }

    // A changed tariff or benefit is announced once it is stored, with the accounts of exactly the
    // subscribers who have it; the main grid re-reads just those rows and shows their new
    // charge, the others keep theirs, and nothing is read whole. Fixture: tariffs 100 and 200,
    // benefits 10 % and 0 %; A has 100 and 10 %, B 100 and 0 %, C 200 and 10 %.
    void changeRereadsTheSubscribersWhoHaveIt_data() {
        QTest::addColumn<CommandId>("action");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<qint64>>("announced");
        QTest::addColumn<QStringList>("charges"); // A, B, C after the change
        // Tariff 100 becomes 250.50 for A and B, the accounts that have it. A: 250.50 less 10 %
        // gives 225.45. B, with 0 %, gives 250.50. C keeps 200 less 10 %, which is 180.
        QTest::newRow("tariff 100 to 250,50")
            << CommandId::Tariffs << "СТАРЫЙ"
            << "250,50" << QList<qint64>{100501, 100502} << QStringList{"225,45", "250,50", "180"};
        // Benefit 10 % becomes 50 % for A and C, the accounts that have it. A: 100 less 50 % gives
        // 50. C: 200 less 50 % gives 100. B keeps 100 at 0 %.
        QTest::newRow("benefit 10 % to 50 %")
            << CommandId::Benefits << "СТАРАЯ"
            << "50" << QList<qint64>{100501, 100503} << QStringList{"50", "100", "100"};
    }
    void changeRereadsTheSubscribersWhoHaveIt() {
        QFETCH(CommandId, action);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QList<qint64>, announced);
        QFETCH(QStringList, charges);
        prepareRows(*h);
        auto f = h->fixture();
        const int street =
            f.street(h->count("select id_gorod from korvel.gorod where city = 'ГОРОД'"), "ЖИЛАЯ");
        const int entrance = f.entrance(street, 1, 1, QString(), QString(),
                                        h->count("select id_firmi from korvel.firma where name = 'ФИРМА'"));
        const int oldTariff = h->count("select id_tarifa from korvel.tarifi where opisanie = 'СТАРЫЙ'");
        const int oldBenefit = h->count("select id_lgoti from korvel.lgota where opisanie = 'СТАРАЯ'");
        const int otherTariff = f.tariff(200_rub, "ДРУГОЙ");
        const int noBenefit = f.benefit(0, "НЕТ");
        const QList<qint64> accounts{100501, 100502, 100503};
        const int tariffs[] = {oldTariff, oldTariff, otherTariff};
        const int benefits[] = {oldBenefit, noBenefit, oldBenefit};
        // Builds A, B and C in apartments 1 to 3 with the accounts and the tariff and benefit
        // pairs set out in the comment above.
        for (int i = 0; i < 3; ++i) {
            testsupport::Fixture::Subscriber s;
            s.entrance = entrance;
            s.apartment = i + 1;
            s.tariff = tariffs[i];
            s.benefit = benefits[i];
            s.account = accounts[i];
            f.subscriber(s);
        }
        // The main lists, opened before, are shown the new street's entrance.
        for (db::DataSet* list : {&h->workstation->streets(), &h->workstation->entrances()})
            list->refresh();
        db::DataSet& subscribers = h->workstation->subscribers();
        subscribers.refresh();
        // All rows are fetched, so all three subscribers are loaded before the change and can be
        // located afterwards.
        subscribers.fetchAll();
        QCOMPARE(subscribers.rowCount(), 3);
        QSignalSpy announcements(h->workstation.get(), &shell::Workstation::subscribersChanged);
        // rowsReset counts whole re-reads of the subscriber list. It must stay at 0.
        QSignalSpy reloaded(&subscribers, &db::DataSet::rowsReset);

        QDialog* w = h->run(action);
        QVERIFY(WindowHarness::selectRow(listGrid(w), shown, 1));
        // Real mouse and key events go to the buttons and the bound field here, rather than the
        // harness helpers.
        QTest::mouseClick(WindowHarness::child<QPushButton>(w, "BitBtn3"), Qt::LeftButton);
        QVERIFY(takeChangeWarning(*h, action));
        auto* bound = WindowHarness::child<QLineEdit>(w, "DBEditEh1");
        QVERIFY(bound->isVisible());
        bound->selectAll();
        QTest::keyClicks(bound, typed);
        QTest::mouseClick(WindowHarness::child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
        QVERIFY(!bound->isVisible());
        QCOMPARE(announcements.count(), 1);
        QList<qint64> named = announcements[0][0].value<QList<qint64>>();
        // The order of the announced accounts is not fixed, so the list is sorted before it is
        // compared.
        std::sort(named.begin(), named.end());
        QCOMPARE(named, announced);
        // Escape closes the window. The close may announce nothing further.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->isVisible());

        QCOMPARE(announcements.count(), 1); // closing announces nothing more
        QCOMPARE(reloaded.count(), 0);
        for (int i = 0; i < 3; ++i) {
            // Each account is located, and its charge read from "some_value" is compared with the
            // parsed expected amount.
            QVERIFY(subscribers.locate("id_abonenta", accounts[i]));
            QCOMPARE(subscribers.fieldMoney("some_value"), money::Money::parse(charges[i]));
        }
    }

    // Enter in the entry field adds through "+" once; a value that cannot be stored as typed is
    // refused with the field's message and stays to be corrected.
    void refusedValues_data() {
        QTest::addColumn<CommandId>("action");
        QTest::addColumn<QString>("typed");
        // The count comes out 1 only if the typed value were stored in the form given.
        QTest::addColumn<QString>("check");   // counts the rows the value would give
        QTest::addColumn<QString>("refusal"); // empty: stored
        const QString tariff = QStringLiteral("select count(*) from korvel.tarifi where znachenie = %1");
        const QString benefit = QStringLiteral("select count(*) from korvel.lgota where znachl = %1");
        const QString tariffMessage = QStringLiteral("Введите или измените значение тарифа в рублях!");
        const QString benefitRange = QStringLiteral("Льгота задаётся в процентах, от 0 до 100");
        QTest::newRow("tariff 250,50") << CommandId::Tariffs << "250,50" << tariff.arg("250.50") << "";
        // The key filter keeps both commas. The reading must refuse "1,2,3" rather than store
        // 1.23.
        QTest::newRow("tariff with a second comma")
            << CommandId::Tariffs << "1,2,3" << tariff.arg("1.23") << tariffMessage;
        // Three decimals are refused rather than rounded, so no 2.00 tariff appears.
        QTest::newRow("tariff with a third decimal")
            << CommandId::Tariffs << "1,999" << tariff.arg("2") << tariffMessage;
        // 100 % is the upper end and is stored. 150 % is past it and is refused with the range
        // message.
        QTest::newRow("benefit of 100 %") << CommandId::Benefits << "100" << benefit.arg(100) << "";
        QTest::newRow("benefit of 150 %") << CommandId::Benefits << "150" << benefit.arg(150) << benefitRange;
    }
    void refusedValues() {
        QFETCH(CommandId, action);
        QFETCH(QString, typed);
        QFETCH(QString, check);
        QFETCH(QString, refusal);
        QDialog* w = h->run(action);
        auto* edit1 = WindowHarness::child<QLineEdit>(w, "Edit1");
        // The field is focused so the key events reach it. Return in the field triggers the add.
        edit1->setFocus();
        QTest::keyClicks(edit1, typed);
        const int messages = h->dialogs.takeMessages().size();
        QTest::keyClick(edit1, Qt::Key_Return);
        if (refusal.isEmpty()) {
            QCOMPARE(h->dialogs.takeMessages().size(), messages);
            QCOMPARE(h->count(check), 1);
            QVERIFY(edit1->text().isEmpty());
        } else {
            QCOMPARE(h->dialogs.takeMessages().size(), messages + 1);
            QCOMPARE(h->dialogs.takeLastMessage().text, refusal);
            QCOMPARE(h->count(check), 0);
            // A refused value is left as typed, to be corrected.
            QCOMPARE(edit1->text(), typed);
        }
        w->close();
    }

    // A change to a benefit outside 0..100 % is refused the same way and stays on screen.
    void benefitChangeOutsideRangeRefused() {
        prepareRows(*h);
        QDialog* w = h->run(CommandId::Benefits);
        QVERIFY(WindowHarness::selectRow(listGrid(w), "СТАРАЯ", 1));
        WindowHarness::click(w, "BitBtn3");
        auto* bound = WindowHarness::child<QLineEdit>(w, "DBEditEh1");
        bound->selectAll();
        // 150 lies outside 0 to 100, and Return in the bound field confirms the change.
        QTest::keyClicks(bound, "150");
        QTest::keyClick(bound, Qt::Key_Return);
        QCOMPARE(h->dialogs.takeLastMessage().text,
                 QStringLiteral("Льгота задаётся в процентах, от 0 до 100"));
        // The benefit keeps its prepared 10 %, and the bound field stays open.
        QCOMPARE(h->count("select count(*) from korvel.lgota where znachl = 10"), 1);
        QVERIFY(bound->isVisible());
        w->close();
    }

    // A name pasted with a line break and blanks around it is stored on one line, trimmed.
    void pastedNameStoredOnOneLine() {
        QDialog* w = h->run(CommandId::Cities);
        auto* edit1 = WindowHarness::child<QLineEdit>(w, "Edit1");
        // The clipboard text has blanks at both ends and a line break in the middle.
        QGuiApplication::clipboard()->setText(QStringLiteral("  тверь\nпсков  "));
        QTest::keyClick(edit1, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(edit1, Qt::Key_Return);
        // The line break became a single blank, the ends were trimmed and the letters raised,
        // giving "ТВЕРЬ ПСКОВ".
        QCOMPARE(h->count("select count(*) from korvel.gorod where city = 'ТВЕРЬ ПСКОВ'"), 1);
        w->close();
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test, with its _data
// slot where there is one.
QTEST_MAIN(TestDirectoryWindows)
#include "test_directory_windows.moc"
