// Tests of key filters, upper-case entry and the data-aware editors.
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/ui/db_check_box.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_line_edit.h"
#include "platform/ui/db_lookup_combo.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/db_text.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/money_line_edit.h"
#include "platform/ui/single_line.h"
#include "platform/ui/upper_case_line_edit.h"
#include "tests/support/test_database.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QToolTip>
#include <QtTest>
#include <optional>

using ui::KeyFilter;
using Keys = ui::KeyFilter::Keys;

// Registering Keys as a metatype lets QTest::addColumn<Keys> and QFETCH carry filter kinds in data
// rows; the data-driven tests below need it for their "keys" columns.
Q_DECLARE_METATYPE(ui::KeyFilter::Keys)

namespace {

// Types text key by key, Cyrillic letters included (QTest::keyClicks knows only ASCII).
void type(QWidget* widget, const QString& text) {
    // Each character is sent on its own. QTest::keyClick with a char handles only ASCII, so any
    // other character is sent as a Key_unknown click that carries the character as the event's
    // text.
    for (const QChar ch : text) {
        // The split is by code point: '5' (53) takes the keyClick path, while a Cyrillic letter
        // such as 'л' (0x43B) takes the sendKeyEvent path.
        if (ch.unicode() < 128)
            QTest::keyClick(widget, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Pastes through the clipboard and Ctrl+V, as the operator does.
void paste(QWidget* widget, const QString& text) {
    // The clipboard is shared by the whole process, so each call replaces whatever an earlier test
    // left there. Ctrl+V then takes the editor's own paste path rather than a key-by-key path.
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
}

// Chooses which single-line editor pastedLinesBecomeOneLine builds: a QLineEdit with a filter
// installed, an UpperCaseLineEdit, or a DbLineEdit bound to "name" with upper case off or on.
enum class LineKind { Plain, UpperCase, Bound, BoundUpperCase };

} // namespace

// It is declared after the namespace closes, like the Keys declaration, so that QFETCH(LineKind,
// kind) can read the column.
Q_DECLARE_METATYPE(LineKind)

class TestEditors : public QObject {
    Q_OBJECT
private:
    // Both pointers live across every test function. They are created in initTestCase and released
    // in cleanupTestCase.
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;

    // Two rows of a temporary table with a modify statement, the way windows set up their data sets.
    std::unique_ptr<db::DataSet> openRecords() {
        // The temporary table lasts as long as the session, which all tests share. Dropping it
        // first gives every test the same two fresh rows, whatever an earlier test posted.
        m_session->exec(QStringLiteral("drop table if exists rec"));
        m_session->exec(QStringLiteral(
            "create temp table rec(id int primary key, name text, amount numeric(10,2), d date, flag boolean,"
            " city int, memo text)"));
        // Row id 1 has every column filled. Row id 2 has a null amount, date and memo and a true
        // flag, so tests can check how editors show nulls and a checked box after moving to that
        // row.
        m_session->exec(QStringLiteral("insert into rec values (1, 'ПЕРВЫЙ', 10.50, '2016-05-31', false, 1, "
                                       "'а'), (2, 'ВТОРОЙ', null, null, true, 2, null)"));
        // Ordering by id makes row index 0 the row with id 1 and row index 1 the row with id 2.
        // The setCurrentRow(1) calls and stored(..., 2) checks rely on this.
        auto ds = std::make_unique<db::DataSet>(*m_session, QStringLiteral("select * from rec order by id"));
        ds->setKeyField(QStringLiteral("id"));
        // The modify statement names each editable column as a parameter and finds its row through
        // :old_id; the stored() checks after each post confirm that the write went through it.
        ds->setModifySql(QStringLiteral("update rec set name = :name, amount = :amount, d = :d, flag = :flag,"
                                        " city = :city, memo = :memo where id = :old_id"));
        ds->setWriteTopic(db::Topic::None);
        ds->open();
        return ds;
    }

    // Reads straight from the table through the session, not from the data set, so checks see what
    // post really wrote. The column is spliced into the SQL text, so callers can pass an
    // expression such as "amount::text" to get the server's own text, e.g. "250.50". The id is
    // bound as a parameter and defaults to the first row.
    QVariant stored(const QString& column, int id = 1) {
        return m_session
            ->exec(QStringLiteral("select %1 from rec where id = :id").arg(column),
                   {{QStringLiteral("id"), id}})
            .scalar();
    }

private slots:
    void initTestCase() {
        // Set before any editor exists. Later expectations follow from the Russian locale: the
        // decimal comma in "10,50" and the short date format that the date tests compare against.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_session = m_db->connect();
    }
    void cleanupTestCase() {
        // The session is released before the database it was obtained from.
        m_session.reset();
        m_db.reset();
    }

    // Each row gives the filter kind, whether upper case is on, the text typed key by key, how
    // many Backspaces follow, and the text expected at the end.
    void keyFilters_data() {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("text");
        // Only digits pass: from "1a2,3-4 5" the letter, comma, minus and blank are dropped,
        // leaving "12345".
        QTest::newRow("digits") << Keys::Digits << false << "1a2,3-4 5" << 0 << "12345";
        QTest::newRow("digits and backspace") << Keys::Digits << false << "123" << 1 << "12";
        // DigitsMinus accepts a minus anywhere, not only at the start: "-1a2-,3" keeps both minus
        // signs.
        QTest::newRow("digits and minus") << Keys::DigitsMinus << false << "-1a2-,3" << 0 << "-12-3";
        // DigitsComma lets one comma in: the second comma and the x in "250,,5x0" are refused,
        // giving "250,50".
        QTest::newRow("money: one comma") << Keys::DigitsComma << false << "250,,5x0" << 0 << "250,50";
        // DigitsComma has no minus, so the leading "-" is dropped.
        QTest::newRow("money: minus refused") << Keys::DigitsComma << false << "-250,50" << 0 << "250,50";
        // After Backspace removes the comma, the text holds no comma again.
        QTest::newRow("comma after backspace") << Keys::DigitsComma << false << "1," << 1 << "1";
        QTest::newRow("signed money") << Keys::DigitsCommaMinus << false << "-25-0,5,0" << 0 << "-250,50";
        // With Keys::Any and upper case, letters are capitalised whatever their alphabet (Latin b
        // becomes B), and the point, blanks and digits pass unchanged.
        QTest::newRow("capitals") << Keys::Any << true << "ул. ленина 5b" << 0 << "УЛ. ЛЕНИНА 5B";
        QTest::newRow("capitals, digits only") << Keys::Digits << true << "1ы2" << 0 << "12";
        // DigitsSeparators, unlike DigitsComma, keeps every comma and also a point. Judging how
        // many separators are too many is left to the money reader, as moneyEditTyped shows.
        QTest::newRow("amount: every comma kept")
            << Keys::DigitsSeparators << false << "1,2,3a" << 0 << "1,2,3";
        QTest::newRow("amount: a point kept")
            << Keys::DigitsSeparators << false << "150.5x0" << 0 << "150.50";
    }
    // The filter is installed on a plain QLineEdit, so these rows test KeyFilter alone, with no
    // editor subclass around it.
    void keyFilters() {
        QFETCH(Keys, keys);
        QFETCH(bool, upper);
        QFETCH(QString, typed);
        QFETCH(int, backspaces);
        QFETCH(QString, text);
        QLineEdit edit;
        KeyFilter::install(&edit, keys, upper);
        type(&edit, typed);
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), text);
    }

    // A character a digit filter refuses, typed or in a pasted text, changes nothing and is said
    // under the field; a pasted text is refused whole rather than kept in part ("12a/Б-5" never
    // becomes the apartment 125 unnoticed).
    void refusedCharactersAreSaid_data() {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("said");
        // Typed key by key, the digits 1, 2 and 5 get through one at a time, giving "125", while
        // each refused key raises the tip.
        QTest::newRow("typed letters") << Keys::Digits << false << "12a/Б-5"
                                       << "125" << true;
        // The edit already holds "7" from a typed key. Because the pasted text is refused whole,
        // the text stays "7".
        QTest::newRow("pasted letters") << Keys::Digits << true << "12a/Б-5"
                                        << "7" << true;
        // A pasted text with nothing to refuse is appended after the "7" and raises no tip.
        QTest::newRow("pasted digits") << Keys::Digits << true << "125"
                                       << "7125" << false;
        QTest::newRow("typed minus in an amount") << Keys::DigitsSeparators << false << "-5"
                                                  << "5" << true;
        // Keys::Any accepts every character, so the whole paste lands after the "7" and no tip
        // appears.
        QTest::newRow("any text") << Keys::Any << true << "12a/Б-5"
                                  << "712a/Б-5" << false;
    }
    void refusedCharactersAreSaid() {
        QFETCH(Keys, keys);
        QFETCH(bool, pasted);
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(bool, said);
        QWidget window;
        auto* edit = new QLineEdit(&window);
        KeyFilter::install(edit, keys);
        // The refusal is shown as a tool tip under the field, and that needs a shown window.
        // Waiting for exposure makes sure the window is on screen before any key is sent.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Hides a tip left over from an earlier data row, so isVisible and text reflect only this
        // row.
        QToolTip::hideText();
        if (pasted) {
            // A plain keyClicks is enough here because "7" is ASCII.
            QTest::keyClicks(edit, QStringLiteral("7"));
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            type(edit, input);
        }
        QCOMPARE(edit->text(), text);
        QCOMPARE(QToolTip::isVisible(), said);
        // The tip must match refusalText(keys) exactly, so the filter and this check draw on one
        // message source.
        QCOMPARE(QToolTip::text(), said ? KeyFilter::refusalText(keys) : QString());
    }

    // UpperCaseLineEdit capitalises both typed keys and text put in through insert(). A later
    // setKeys narrows entry to digits while upper case stays on, so "4а5" becomes "45".
    void upperCaseEdit() {
        ui::UpperCaseLineEdit edit;
        type(&edit, QStringLiteral("ленина"));
        QCOMPARE(edit.text(), QStringLiteral("ЛЕНИНА"));
        edit.clear();
        edit.insert(QStringLiteral("вставка")); // pasted text too
        QCOMPARE(edit.text(), QStringLiteral("ВСТАВКА"));
        edit.setKeys(Keys::Digits);
        edit.clear();
        type(&edit, QStringLiteral("4а5"));
        QCOMPARE(edit.text(), QStringLiteral("45"));
    }

    // Typing into a bound edit starts editing; post writes what was typed.
    void boundEditPutsDataSetIntoEdit() {
        auto ds = openRecords();
        ui::DbLineEdit name, amount;
        name.bind(ds.get(), QStringLiteral("name"));
        // Upper case and a maximum length of 8 are set after bind. The 17-character typing is
        // capitalised and cut at 8 characters: "НОВОЕ ИМ" is five letters, a blank and two
        // letters.
        name.setUpperCase(true);
        name.setMaxLength(8);
        amount.bind(ds.get(), QStringLiteral("amount"));
        amount.setKeys(Keys::DigitsComma);
        QCOMPARE(name.text(), QStringLiteral("ПЕРВЫЙ"));
        // The amount 10.50 is shown with the locale's decimal comma.
        QCOMPARE(amount.text(), QStringLiteral("10,50"));
        // With a current row to edit, the bound edit is writable.
        QVERIFY(!name.isReadOnly());

        // Selecting everything first makes the typing replace the shown value instead of being
        // inserted before it.
        name.selectAll();
        type(&name, QStringLiteral("новое имя длинное"));
        // The first accepted key puts the data set into Edit, with no explicit edit call.
        QCOMPARE(ds->state(), db::DataSetState::Edit);
        QCOMPARE(name.text(), QStringLiteral("НОВОЕ ИМ"));
        amount.selectAll();
        type(&amount, QStringLiteral("250,5"));
        // The field already holds the typed name before post, so typing reaches the data set key
        // by key, not only when the row is stored.
        QCOMPARE(ds->fieldValue(QStringLiteral("name")).toString(), QStringLiteral("НОВОЕ ИМ"));
        ds->post();
        QCOMPARE(ds->state(), db::DataSetState::Browse);
        QCOMPARE(stored(QStringLiteral("name")).toString(), QStringLiteral("НОВОЕ ИМ"));
        // The typed "250,5" is stored as 250.50: the comma is read as the decimal separator, and
        // the column has two decimal places.
        QCOMPARE(stored(QStringLiteral("amount::text")).toString(), QStringLiteral("250.50"));

        // Emptied number field: NULL.
        amount.selectAll();
        // Backspace over the selected amount empties the field. The check that follows accepts
        // either a null or an invalid variant from scalar() as the stored NULL.
        QTest::keyClick(&amount, Qt::Key_Backspace);
        ds->post();
        QVERIFY(stored(QStringLiteral("amount")).isNull() || !stored(QStringLiteral("amount")).isValid());
    }

    // Three kinds of editor are bound to one data set. The label shows the amount, and the check
    // box shows a boolean column.
    void editorsFollowRowAndState() {
        auto ds = openRecords();
        ui::DbLineEdit name;
        ui::DbText label;
        ui::DbCheckBox flag;
        name.bind(ds.get(), QStringLiteral("name"));
        label.bind(ds.get(), QStringLiteral("amount"));
        flag.bind(ds.get(), QStringLiteral("flag"));
        QCOMPARE(label.text(), QStringLiteral("10,50"));
        QVERIFY(!flag.isChecked());
        // Moving to the row with id 2 updates every bound editor. Its null amount shows as an
        // empty label.
        ds->setCurrentRow(1);
        QCOMPARE(name.text(), QStringLiteral("ВТОРОЙ"));
        QCOMPARE(label.text(), QString());
        QVERIFY(flag.isChecked());
        // A value set by the program shows in the editor; cancel brings the row back.
        ds->setValue(QStringLiteral("name"), QStringLiteral("ИЗМЕНЕНО"));
        QCOMPARE(name.text(), QStringLiteral("ИЗМЕНЕНО"));
        ds->cancel();
        QCOMPARE(name.text(), QStringLiteral("ВТОРОЙ"));
        // Nothing to edit: the editors are read-only and typing changes nothing.
        ds->close();
        QCOMPARE(name.text(), QString());
        QVERIFY(name.isReadOnly());
        QVERIFY(!flag.isEnabled());
        type(&name, QStringLiteral("x"));
        QCOMPARE(ds->state(), db::DataSetState::Inactive);
    }

    void checkBoxAndMemoWrite() {
        auto ds = openRecords();
        ui::DbCheckBox flag;
        ui::DbMemo memo;
        flag.bind(ds.get(), QStringLiteral("flag"));
        memo.bind(ds.get(), QStringLiteral("memo"));
        // Length limit of 5 on the memo. The "а" already there plus "бвгдеж" allows only "бвгд"
        // in, giving "абвгд"; "е" and "ж" are refused.
        memo.setMaxLength(5);
        QCOMPARE(memo.toPlainText(), QStringLiteral("а"));
        // A click at x = 5, halfway down, lands on the indicator at the left edge. It toggles the
        // flag from false to true, and that alone enters Edit.
        QTest::mouseClick(&flag, Qt::LeftButton, {}, QPoint(5, flag.height() / 2));
        QCOMPARE(ds->state(), db::DataSetState::Edit);
        // Moving the cursor to the end makes the typing append after the existing "а".
        memo.moveCursor(QTextCursor::End);
        type(&memo, QStringLiteral("бвгдеж"));
        QCOMPARE(memo.toPlainText(), QStringLiteral("абвгд"));
        QTest::keyClick(&memo, Qt::Key_Backspace);
        QCOMPARE(memo.toPlainText(), QStringLiteral("абвг"));
        ds->post();
        QCOMPARE(stored(QStringLiteral("flag")).toBool(), true);
        QCOMPARE(stored(QStringLiteral("memo")).toString(), QStringLiteral("абвг"));
    }

    void dateEditClearedIsNull() {
        auto ds = openRecords();
        ui::DbDateEdit date;
        date.bind(ds.get(), QStringLiteral("d"));
        QCOMPARE(date.nullableDate(), QDate(2016, 5, 31));
        // Delete clears the date. The field then holds an invalid QVariant rather than some zero
        // date, and post stores NULL.
        QTest::keyClick(&date, Qt::Key_Delete);
        QVERIFY(date.isNull());
        QCOMPARE(ds->state(), db::DataSetState::Edit);
        QVERIFY(!ds->fieldValue(QStringLiteral("d")).isValid());
        ds->post();
        QVERIFY(!stored(QStringLiteral("d")).isValid());

        // The second row has no date: it shows empty; a date set is written.
        ds->setCurrentRow(1);
        QVERIFY(date.isNull());
        QCOMPARE(date.text().trimmed(), QString());
        // A date set by the program on a bound edit is written to the field, so post stores it in
        // row id 2.
        date.setNullableDate(QDate(2017, 1, 10));
        ds->post();
        QCOMPARE(stored(QStringLiteral("d"), 2).toDate(), QDate(2017, 1, 10));
    }

    // Unbound, the edit starts empty.
    void unboundDateEdit() {
        ui::DbDateEdit date;
        QVERIFY(date.isNull());
        QSignalSpy changed(&date, &ui::DbDateEdit::nullableDateChanged);
        date.setNullableDate(QDate::currentDate());
        QCOMPARE(date.nullableDate(), QDate::currentDate());
        // The text follows the default locale's short date format.
        QCOMPARE(date.text(), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
        date.selectAll();
        // Backspace over the selected text empties the date. This emits the second change, so the
        // spy counts 2, and that change carries an invalid QDate.
        QTest::keyClick(&date, Qt::Key_Backspace);
        QVERIFY(date.isNull());
        QCOMPARE(changed.count(), 2);
        QVERIFY(!changed.last().at(0).toDate().isValid());
    }

    // A bound date with no row to write into: kept as the edit's own value, and editable, when
    // asked for; otherwise the edit falls back to the empty field and is read-only.
    void dateEditKeepsDateWithoutRow() {
        // The data set is closed before binding, so both edits start with no row.
        auto ds = openRecords();
        ds->close();
        ui::DbDateEdit kept, plain;
        kept.bind(ds.get(), QStringLiteral("d"));
        plain.bind(ds.get(), QStringLiteral("d"));
        // Only the kept edit turns editable. The plain one stays read-only, so its setNullableDate
        // is ignored and it stays null. Neither edit touches the data set, which stays Inactive.
        kept.setKeepDateWithoutRow(true);
        QVERIFY(!kept.isReadOnly());
        QVERIFY(plain.isReadOnly());
        kept.setNullableDate(QDate(2024, 5, 31));
        plain.setNullableDate(QDate(2024, 5, 31));
        QCOMPARE(kept.nullableDate(), QDate(2024, 5, 31));
        QVERIFY(plain.isNull());
        QCOMPARE(ds->state(), db::DataSetState::Inactive);
        // With a row again it shows and writes the field as any bound edit.
        ds->open();
        QCOMPARE(kept.nullableDate(), QDate(2016, 5, 31));
        kept.setNullableDate(QDate(2024, 6, 1));
        QCOMPARE(ds->state(), db::DataSetState::Edit);
        ds->post();
        QCOMPARE(stored(QStringLiteral("d")).toDate(), QDate(2024, 6, 1));
    }

    void lookupComboSetsKey() {
        auto ds = openRecords();
        // A three-row lookup list keyed by id_gorod. The bound row (id 1) has city 1, so the combo
        // opens on the first name.
        db::DataSet cities(*m_session, QStringLiteral("select * from (values (1, 'МОСКВА'), (2, 'ТУЛА'), (3, "
                                                      "'ОРЕЛ')) as c(id_gorod, city) order by id_gorod"));
        cities.open();
        ui::DbLookupCombo combo;
        combo.setLookup(&cities, QStringLiteral("id_gorod"), QStringLiteral("city"));
        combo.bind(ds.get(), QStringLiteral("city"));
        QCOMPARE(combo.currentText(), QStringLiteral("МОСКВА"));
        QSignalSpy chosen(&combo, &ui::DbLookupCombo::keyChosen);
        combo.setFocus();
        // Two Down keys go from the first name to the second and then the third. Each step emits
        // keyChosen, giving a count of 2 with last key 3, and the first step puts the data set
        // into Edit.
        QTest::keyClick(&combo, Qt::Key_Down);
        QTest::keyClick(&combo, Qt::Key_Down);
        QCOMPARE(combo.currentText(), QStringLiteral("ОРЕЛ"));
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.last().at(0).toInt(), 3);
        QCOMPARE(ds->state(), db::DataSetState::Edit);
        ds->post();
        QCOMPARE(stored(QStringLiteral("city")).toInt(), 3);
        // The next row shows its own city; the list itself did not move.
        ds->setCurrentRow(1);
        QCOMPARE(combo.currentKey().toInt(), 2);
        QCOMPARE(cities.currentRow(), 0);
    }

    // Unbound over the city list: shows the list's current row and a choice moves the list.
    void lookupComboFollowsList() {
        db::DataSet cities(
            *m_session,
            QStringLiteral(
                "select * from (values (1, 'МОСКВА'), (2, 'ТУЛА')) as c(id_gorod, city) order by id_gorod"));
        cities.open();
        ui::DbLookupCombo combo;
        combo.setLookup(&cities, QStringLiteral("id_gorod"), QStringLiteral("city"));
        // Following the list, the combo shows the list's current row. choose(1) moves the list to
        // row 1, and moving the list back to row 0 shows the first name again.
        combo.setFollowList(true);
        QCOMPARE(combo.currentText(), QStringLiteral("МОСКВА"));
        combo.choose(1);
        QCOMPARE(cities.currentRow(), 1);
        cities.setCurrentRow(0);
        QCOMPARE(combo.currentText(), QStringLiteral("МОСКВА"));
        // After a re-read, the combo still has both items and shows key 1, the list's current row.
        cities.refresh();
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.currentKey().toInt(), 1);
    }

    // Neither bound nor following the list: empty until a choice, which a re-read of the list
    // keeps; pressing the drop-down button is announced before the list opens.
    void unboundLookupComboKeepsItsKey() {
        db::DataSet cities(*m_session, QStringLiteral("select * from (values (1, 'МОСКВА'), (2, 'ТУЛА'), (3, "
                                                      "'ОРЕЛ')) as c(id_gorod, city) order by id_gorod"));
        cities.open();
        ui::DbLookupCombo combo;
        combo.setLookup(&cities, QStringLiteral("id_gorod"), QStringLiteral("city"));
        // Neither bound nor following the list, the combo starts with no selection (index -1).
        QCOMPARE(combo.currentIndex(), -1);
        QSignalSpy chosen(&combo, &ui::DbLookupCombo::keyChosen);
        // choose(2) emits keyChosen once. The re-read keeps the third name selected, and the
        // list's current row stays 0.
        combo.choose(2);
        QCOMPARE(chosen.count(), 1);
        cities.refresh();
        QCOMPARE(combo.currentText(), QStringLiteral("ОРЕЛ"));
        QCOMPARE(cities.currentRow(), 0);
        // Clearing the key with an invalid QVariant stays cleared after a re-read: index -1 and no
        // key.
        combo.setCurrentKey(QVariant());
        cities.refresh();
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(!combo.currentKey().isValid());

        bool listWasOpen = true;
        QSignalSpy aboutToShow(&combo, &ui::DbLookupCombo::popupAboutToShow);
        // The lambda records whether the list view is already visible when popupAboutToShow fires.
        // Expecting false shows that the signal comes before the list opens.
        connect(&combo, &ui::DbLookupCombo::popupAboutToShow, &combo,
                [&] { listWasOpen = combo.view()->isVisible(); });
        // The combo is shown first so that showPopup can open the list.
        combo.show();
        combo.showPopup();
        QCOMPARE(aboutToShow.count(), 1);
        QVERIFY(!listWasOpen);
        QVERIFY(combo.view()->isVisible());
        combo.hidePopup();
    }

    // Pasted line breaks become blanks in every single-line editor of the layer, and the value
    // read or stored has no blanks around it.
    void pastedLinesBecomeOneLine_data() {
        // Each row gives the editor kind, the pasted text, the text the editor shows, and the
        // value that enteredText reads and, for bound editors, post stores.
        QTest::addColumn<LineKind>("kind");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("value");
        QTest::newRow("filtered entry, LF") << LineKind::Plain << "ТВЕРЬ\nПСКОВ"
                                            << "ТВЕРЬ ПСКОВ"
                                            << "ТВЕРЬ ПСКОВ";
        // CR LF becomes one blank, not two, and the trailing line feed becomes a blank too.
        // Leading blanks stay in the shown text, and enteredText trims both ends.
        QTest::newRow("upper case, CR LF and blanks") << LineKind::UpperCase << "  тверь\r\nпсков\n"
                                                      << "  ТВЕРЬ ПСКОВ "
                                                      << "ТВЕРЬ ПСКОВ";
        QTest::newRow("bound, blanks around") << LineKind::Bound << "  НОВГОРОД  "
                                              << "  НОВГОРОД  "
                                              << "НОВГОРОД";
        // A tab, the U+2028 line separator and a trailing CR each become one blank, with capitals
        // applied as well.
        QTest::newRow("bound upper case, tab and separator")
            << LineKind::BoundUpperCase << "ул.\tленина\u2028д. 5\r"
            << "УЛ. ЛЕНИНА Д. 5 "
            << "УЛ. ЛЕНИНА Д. 5";
    }
    void pastedLinesBecomeOneLine() {
        QFETCH(LineKind, kind);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(QString, value);
        auto ds = openRecords();
        // The editor is declared after the data set, so it is destroyed first, before the data set
        // a bound editor points to.
        std::unique_ptr<QLineEdit> edit;
        switch (kind) {
        case LineKind::Plain:
            edit = std::make_unique<QLineEdit>();
            KeyFilter::install(edit.get(), Keys::Any);
            break;
        case LineKind::UpperCase:
            edit = std::make_unique<ui::UpperCaseLineEdit>();
            break;
        case LineKind::Bound:
        case LineKind::BoundUpperCase: {
            auto bound = std::make_unique<ui::DbLineEdit>();
            bound->bind(ds.get(), QStringLiteral("name"));
            bound->setUpperCase(kind == LineKind::BoundUpperCase);
            // Selecting all makes the paste replace the name already shown.
            bound->selectAll();
            edit = std::move(bound);
            break;
        }
        }
        paste(edit.get(), pasted);
        QCOMPARE(edit->text(), shown);
        // One free function reads the entered value from any of the four kinds, trimming blanks
        // that the shown text keeps.
        QCOMPARE(ui::enteredText(edit.get()), value);
        if (kind == LineKind::Bound || kind == LineKind::BoundUpperCase) {
            ds->post();
            QCOMPARE(stored(QStringLiteral("name")).toString(), value);
        }
    }

    // Typed blanks stay while typing (a name of two words can be typed), but not in what is stored.
    void boundEditStoresTrimmedTypedText() {
        auto ds = openRecords();
        ui::DbLineEdit name;
        name.bind(ds.get(), QStringLiteral("name"));
        name.setUpperCase(true);
        name.selectAll();
        // Typed leading, inner and trailing blanks all stay in the edit. Only what post stores is
        // trimmed.
        type(&name, QStringLiteral("  новый город  "));
        QCOMPARE(name.text(), QStringLiteral("  НОВЫЙ ГОРОД  "));
        ds->post();
        QCOMPARE(stored(QStringLiteral("name")).toString(), QStringLiteral("НОВЫЙ ГОРОД"));
    }

    // An amount is read exactly, to the kopeck, or not at all.
    void moneyReading_data() {
        QTest::addColumn<QString>("text");
        // A row with -1 expects read to return an empty optional.
        QTest::addColumn<qint64>("kopecks"); // -1: refused
        QTest::newRow("comma") << "250,50" << qint64(25050);
        QTest::newRow("dot") << "250.50" << qint64(25050);
        QTest::newRow("one decimal") << "250,5" << qint64(25050);
        QTest::newRow("whole") << "250" << qint64(25000);
        QTest::newRow("zero") << "0" << qint64(0);
        // The blank and the line break around the amount do not stop it being read.
        QTest::newRow("pasted with a line break") << " 250,50\n" << qint64(25050);
        QTest::newRow("second comma") << "1,2,3" << qint64(-1);
        // Three decimal places are refused rather than rounded to kopecks.
        QTest::newRow("third decimal") << "1,999" << qint64(-1);
        QTest::newRow("only a comma") << "," << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("letters") << "12р" << qint64(-1);
    }
    void moneyReading() {
        QFETCH(QString, text);
        QFETCH(qint64, kopecks);
        // read is static and works on text alone, with no widget.
        const std::optional<money::Money> m = ui::MoneyLineEdit::read(text);
        QCOMPARE(m.has_value(), kopecks >= 0);
        if (m)
            QCOMPARE(m->kopecks(), kopecks);
    }

    // Typed key by key, a second comma is kept for the reader to refuse, not swallowed.
    void moneyEditTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("kopecks"); // -1: refused
        QTest::newRow("amount") << "250,50"
                                << "250,50" << qint64(25050);
        QTest::newRow("second comma") << "1,2,3"
                                      << "1,2,3" << qint64(-1);
        QTest::newRow("third decimal") << "1,999"
                                       << "1,999" << qint64(-1);
        // Letters are still swallowed, so "2x50" reads as 250.00.
        QTest::newRow("letters swallowed") << "2x50"
                                           << "250" << qint64(25000);
        // A point is a decimal separator too: swallowing it would make 150.50 into 15050.
        QTest::newRow("point") << "150.50"
                               << "150.50" << qint64(15050);
        // A point and a comma together make two separators, so the text is refused.
        QTest::newRow("point and comma") << "1.5,0"
                                         << "1.5,0" << qint64(-1);
    }
    void moneyEditTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(qint64, kopecks);
        ui::MoneyLineEdit edit;
        type(&edit, typed);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.money().has_value(), kopecks >= 0);
        if (kopecks >= 0)
            QCOMPARE(edit.money()->kopecks(), kopecks);
    }

    // A bound amount stores exactly what was typed, or is refused when the row is stored.
    void boundMoneyEditNeverRounds_data() {
        QTest::addColumn<QString>("typed");
        // A row with an empty stored value expects post to throw and the old 10.50 to remain.
        QTest::addColumn<QString>("stored"); // empty: refused, the old amount stays
        QTest::newRow("kopecks") << "250,5"
                                 << "250.50";
        QTest::newRow("third decimal") << "1,999"
                                       << "";
        // The server itself would round this one to 2,00.
        QTest::newRow("third decimal after a point") << "1.999"
                                                     << "";
        QTest::newRow("second comma") << "1,2,3"
                                      << "";
    }
    void boundMoneyEditNeverRounds() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        auto ds = openRecords();
        ui::DbLineEdit amount;
        amount.bind(ds.get(), QStringLiteral("amount"));
        // setMoney turns the bound edit into amount entry. Whatever is typed is shown unchanged,
        // even text that will not read as an amount.
        amount.setMoney(true);
        amount.selectAll();
        type(&amount, typed);
        QCOMPARE(amount.text(), typed);
        if (stored.isEmpty()) {
            // A text the reader refuses makes post throw db::Error instead of writing a rounded
            // amount. cancel() then drops the pending row, and the table still holds 10.50.
            QVERIFY_THROWS_EXCEPTION(db::Error, ds->post());
            ds->cancel();
            // this-> is needed because the QFETCH local named stored hides the member function
            // stored().
            QCOMPARE(this->stored(QStringLiteral("amount::text")).toString(), QStringLiteral("10.50"));
        } else {
            ds->post();
            QCOMPARE(this->stored(QStringLiteral("amount::text")).toString(), stored);
        }
    }

    // An amount that may be negative, typed into a bound edit with a point or a comma: stored as
    // typed, to the kopeck (a swallowed point once stored -250.75 as -25075,00), and shown again
    // with the decimal comma.
    void boundSignedMoneyStoresWhatIsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");  // while typing
        QTest::addColumn<QString>("stored"); // amount::text
        QTest::addColumn<QString>("reread"); // the edit after storing
        QTest::newRow("point") << "-250.75"
                               << "-250.75"
                               << "-250.75"
                               << "-250,75";
        QTest::newRow("comma") << "-250,75"
                               << "-250,75"
                               << "-250.75"
                               << "-250,75";
        QTest::newRow("minus only at the start") << "25-0,5"
                                                 << "250,5"
                                                 << "250.50"
                                                 << "250,50";
        QTest::newRow("below a rouble") << "-.05"
                                        << "-.05"
                                        << "-0.05"
                                        << "-0,05";
        QTest::newRow("largest the column holds") << "99999999.99"
                                                  << "99999999.99"
                                                  << "99999999.99"
                                                  << "99999999,99";
    }
    void boundSignedMoneyStoresWhatIsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(QString, reread);
        auto ds = openRecords();
        ui::DbLineEdit amount;
        amount.bind(ds.get(), QStringLiteral("amount"));
        // Signed keys allow a minus sign, but only at the start. The typed strings are all ASCII,
        // so plain keyClicks is enough.
        amount.setMoney(true, ui::MoneyLineEdit::Keys::Signed);
        amount.selectAll();
        QTest::keyClicks(&amount, typed);
        QCOMPARE(amount.text(), shown);
        ds->post();
        QCOMPARE(this->stored(QStringLiteral("amount::text")).toString(), stored);
        // After post, the edit shows the stored amount again in the locale form, with a decimal
        // comma.
        QCOMPARE(amount.text(), reread);
    }

    // An amount of a thousand and more is shown without digit groups, so that it can be edited
    // key by key and reads back as the same amount.
    void shownAmountEditsKeyByKey() {
        auto ds = openRecords();
        // The row is changed behind the data set's back and then re-read with refresh, so the edit
        // starts from -1234.50.
        m_session->exec(QStringLiteral("update rec set amount = -1234.5 where id = 1"));
        ds->refresh();
        ui::DbLineEdit amount;
        amount.bind(ds.get(), QStringLiteral("amount"));
        amount.setMoney(true, ui::MoneyLineEdit::Keys::Signed);
        // No digit group separator appears, so End, Backspace and "9" turn the final 0 into 9,
        // giving "-1234,59".
        QCOMPARE(amount.text(), QStringLiteral("-1234,50"));
        QTest::keyClick(&amount, Qt::Key_End);
        QTest::keyClick(&amount, Qt::Key_Backspace);
        QTest::keyClicks(&amount, QStringLiteral("9"));
        QCOMPARE(amount.text(), QStringLiteral("-1234,59"));
        ds->post();
        QCOMPARE(stored(QStringLiteral("amount::text")).toString(), QStringLiteral("-1234.59"));
    }

    // A date typed key by key from the first character, into an empty edit or at the start of a
    // shown one; what is not a valid date is dropped when the edit is left and the edit shows what
    // it showed before; parts not typed come from the date shown.
    void dateTypedFromTheStart_data() {
        // An invalid date in either column means the edit is empty.
        QTest::addColumn<QDate>("before"); // invalid: empty
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date"); // invalid: empty
        const QDate none;
        const QDate shown(2024, 5, 15);
        QTest::newRow("with dots") << none << "01.03.2025" << QDate(2025, 3, 1);
        QTest::newRow("digits only") << none << "01032025" << QDate(2025, 3, 1);
        QTest::newRow("short day and month") << none << "1.3.2025" << QDate(2025, 3, 1);
        QTest::newRow("other separators") << none << "1/3-2025" << QDate(2025, 3, 1);
        QTest::newRow("leap day") << none << "29.02.2024" << QDate(2024, 2, 29);
        // 2023 is not a leap year, so 29 February does not exist and the edit stays empty.
        QTest::newRow("no such leap day") << none << "29.02.2023" << none;
        QTest::newRow("no 31 April") << none << "31.04.2025" << none;
        QTest::newRow("month 13") << none << "01.13.2025" << none;
        QTest::newRow("year not finished") << none << "01.03.202" << none;
        QTest::newRow("day only, nothing shown") << none << "15" << none;
        // Digits past a four-digit year are ignored rather than refusing the date.
        QTest::newRow("extra digits ignored") << none << "01.03.20251" << QDate(2025, 3, 1);
        QTest::newRow("over a shown date") << shown << "01.03.2025" << QDate(2025, 3, 1);
        // Over the shown 15.05.2024, typing "16" changes only the day, giving 2024-05-16.
        QTest::newRow("day only over a shown date") << shown << "16" << QDate(2024, 5, 16);
        QTest::newRow("day and month over a shown date") << shown << "1.3" << QDate(2024, 3, 1);
        // 31 February cannot exist, so the edit falls back to the date it showed before.
        QTest::newRow("impossible over a shown date") << shown << "31.02" << shown;
    }
    void dateTypedFromTheStart() {
        QFETCH(QDate, before);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        // The dialog holds a second widget so that focus can leave the date edit.
        QDialog window;
        auto* edit = new ui::DbDateEdit(&window);
        auto* other = new QLineEdit(&window);
        edit->setNullableDate(before);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        // Home puts the cursor at the first character, so the typing starts from the beginning of
        // any shown date.
        QTest::keyClick(edit, Qt::Key_Home);
        QSignalSpy changed(edit, &ui::DbDateEdit::nullableDateChanged);
        QTest::keyClicks(edit, typed);
        other->setFocus(); // leaving the edit ends the typing
        QCOMPARE(edit->nullableDate(), date);
        // nullableDateChanged fires exactly once when the result differs from the starting date,
        // and not at all when it matches, including empty to empty.
        QCOMPARE(changed.count(), date != before ? 1 : 0);
        // A typing that made no date is kept for the window to say.
        QCOMPARE(!edit->refusedText().isEmpty(), !date.isValid() || date == before);
        if (date.isValid())
            QCOMPARE(edit->text(), QLocale().toString(date, QLocale::ShortFormat));
        else
            QCOMPARE(edit->text().trimmed(), QString());
    }

    // Bound: nothing reaches the field before the date is whole; then the date does, once.
    void dateTypedIntoBoundEdit() {
        // Row id 2 has a null date, so the edit starts empty.
        auto ds = openRecords();
        ds->setCurrentRow(1); // no date
        ui::DbDateEdit date;
        date.bind(ds.get(), QStringLiteral("d"));
        QVERIFY(date.isNull());
        // A year with three digits leaves the edit typing. The raw text is kept, and the data set
        // stays in Browse, so no partial date reaches the field.
        QTest::keyClicks(&date, QStringLiteral("01.03.202"));
        QVERIFY(date.isTyping());
        QCOMPARE(date.text(), QStringLiteral("01.03.202"));
        QCOMPARE(ds->state(), db::DataSetState::Browse);
        // The fifth year digit completes the date. Typing ends without the edit being left, and
        // the date is written once, moving the data set into Edit.
        QTest::keyClick(&date, Qt::Key_5);
        QVERIFY(!date.isTyping());
        QCOMPARE(ds->state(), db::DataSetState::Edit);
        ds->post();
        QCOMPARE(stored(QStringLiteral("d"), 2).toDate(), QDate(2025, 3, 1));

        // Over a date with its whole text selected, typing replaces it; Backspace takes back one key.
        date.selectAll();
        // Backspace removes the "2" typed after "02.04.". The following "2024" then completes 2
        // April 2024.
        QTest::keyClicks(&date, QStringLiteral("02.04.2"));
        QTest::keyClick(&date, Qt::Key_Backspace);
        QTest::keyClicks(&date, QStringLiteral("2024"));
        QCOMPARE(date.nullableDate(), QDate(2024, 4, 2));
        ds->post();
        QCOMPARE(stored(QStringLiteral("d"), 2).toDate(), QDate(2024, 4, 2));
    }

    // Escape while typing drops the typing only; the next Escape reaches the window.
    void escapeWhileTypingDropsOnlyTheTyping() {
        // In a QDialog, Escape rejects the dialog. The check is that the first Escape, pressed
        // during partial typing, goes no further than the edit.
        QDialog window;
        auto* edit = new ui::DbDateEdit(&window);
        QSignalSpy rejected(&window, &QDialog::rejected);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("01.0"));
        // The first Escape drops "01.0": the edit is empty, no longer typing, and the dialog stays
        // open.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(edit->isNull());
        QVERIFY(!edit->isTyping());
        QVERIFY(window.isVisible());
        // With no typing left, the second Escape reaches the dialog, which emits rejected once and
        // hides.
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!window.isVisible());
    }
};

// QTEST_MAIN creates the application object that widgets and the clipboard need. It then runs
// initTestCase, every private test slot in order, and cleanupTestCase last.
QTEST_MAIN(TestEditors)
#include "test_editors.moc"
