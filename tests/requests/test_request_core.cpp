// Service requests on a real database: registration, the journal's filters, completion, printing
// selections and the employees.
#include "platform/db/error.h"
#include "requests/core/employee_book.h"
#include "requests/core/journal_filter.h"
#include "requests/core/request_book.h"
#include "requests/core/request_statements.h"
#include "shell/core/address_lists.h"
#include "tests/support/test_database.h"

#include <QtTest>
#include <algorithm>

using namespace requests;

namespace {

// Tests the request journal's core against a real test database, reading each id_zayavki column
// through this helper for comparison. initTestCase builds the shared fixture: two employees, one
// of them dismissed, and five requests named a to e. Data-driven slots run the statements
// JournalFilter builds and compare the returned ids with the expected names. Other slots open a
// second session that acts as another workstation changing the same rows. Qt runs the slots in
// declaration order, and the filter rows expect exactly the five fixture requests, so every
// earlier test deletes the requests it adds.
QList<int> column(const db::Result& r, const QString& field) {
    QList<int> out;
    for (int row = 0; row < r.rowCount(); ++row)
        out << int(r.value(row, field).toLongLong());
    return out;
}

// Collects one column as strings, row by row in result order; used where names or labels are
// compared instead of ids.
QStringList texts(const db::Result& r, const QString& field) {
    QStringList out;
    for (int row = 0; row < r.rowCount(); ++row)
        out << r.value(row, field).toString();
    return out;
}

} // namespace

class TestRequestCore : public QObject {
    Q_OBJECT
private:
    // Owns the temporary database; m_session is connected to it and must be released first, see
    // cleanupTestCase.
    std::unique_ptr<testsupport::TestDatabase> m_database;
    std::unique_ptr<db::Session> m_session;
    // m_otherEntrance is a second entrance on the fixture street, used for the other workstation's
    // request.
    int m_entrance = 0, m_otherEntrance = 0;
    qint64 m_account = 0;
    // m_petrov is created with the status Уволен, which the employee lists treat as dismissed.
    int m_ivanov = 0, m_petrov = 0;
    // Requests of the filter table, by name.
    QHash<QString, int> m_request;

    // Valid only between initTestCase and cleanupTestCase, while m_session is set.
    db::Session& s() { return *m_session; }
    // Returns the first value of the result, converted through toLongLong; for count(*) this is
    // the number of rows matched.
    int count(const QString& sql, const db::Params& p = {}) {
        return int(s().exec(sql, p).scalar().toLongLong());
    }

private slots:
    // Runs once before every other slot; all later slots use the session, ids and requests set
    // here.
    void initTestCase() {
        m_database = std::make_unique<testsupport::TestDatabase>();
        m_session = m_database->connect();
        testsupport::Fixture f(s());
        const auto place = f.place();
        m_entrance = place.entrance;
        m_otherEntrance = f.entrance(place.street, 2, 1);
        m_account = f.subscriber(f.subscriberIn(place));
        m_ivanov = f.employee(QStringLiteral("ИВАНОВ"));
        // Petrov is dismissed from the start, so the filter list shows him and the completion list
        // does not.
        m_petrov = f.employee(QStringLiteral("ПЕТРОВ"), QStringLiteral("Уволен"));
        // Entered on the first and the last day of March and in April, open or done, by either employee.
        struct Row {
            const char* name;
            int employee;
            QDate entered;
            bool done;
        };
        // By entry date the order is a (29 Feb), b (1 Mar), d (15 Mar), c (31 Mar), e (1 Apr),
        // which gives the newest-first list ecdba. d has employee 0, so neither employee filter
        // returns it.
        const Row rows[] = {{"a", m_ivanov, QDate(2016, 2, 29), false},
                            {"b", m_ivanov, QDate(2016, 3, 1), true},
                            {"c", m_petrov, QDate(2016, 3, 31), true},
                            {"d", 0, QDate(2016, 3, 15), false},
                            {"e", m_petrov, QDate(2016, 4, 1), false}};
        for (const Row& r : rows) {
            const int id = f.request(m_entrance, 0, r.employee);
            // Overrides whatever entry date and status the fixture set, so the filter rows see
            // exactly these values; status is bound as a bool.
            s().exec(
                QStringLiteral("update korvel.zayavka set data_vvoda=:d, status=:s where id_zayavki=:id"),
                {{QStringLiteral("d"), r.entered},
                 {QStringLiteral("s"), r.done},
                 {QStringLiteral("id"), id}});
            // Stores the name-to-id mapping that the data rows use to spell out their expected
            // ids.
            m_request.insert(QString::fromLatin1(r.name), id);
        }
    }
    void cleanupTestCase() {
        // The session is released first, so its connection closes before the database it points to
        // goes away.
        m_session.reset();
        m_database.reset();
    }

    void missingChoice_data() {
        QTest::addColumn<QString>("chosen"); // letters of the parts chosen: c s h b e
        QTest::addColumn<QString>("message");
        // The expected text names the first missing part in the order city, street, house, block,
        // entrance. A later part that is chosen does not make up for an earlier one that is
        // missing, as rows sheb, cheb and cshe show. With all five chosen, the text is empty.
        QTest::newRow("nothing") << ""
                                 << "Выберите город";
        QTest::newRow("street without city") << "sheb"
                                             << "Выберите город";
        QTest::newRow("city") << "c"
                              << "Выберите улицу";
        QTest::newRow("house without street") << "cheb"
                                              << "Выберите улицу";
        QTest::newRow("street") << "cs"
                                << "Выберите № дома";
        QTest::newRow("house") << "csh"
                               << "Выберите корпус";
        QTest::newRow("block") << "cshb"
                               << "Выберите подъезд";
        QTest::newRow("entrance without block") << "cshe"
                                                << "Выберите корпус";
        QTest::newRow("all") << "cshbe"
                             << "";
    }
    void missingChoice() {
        QFETCH(QString, chosen);
        QFETCH(QString, message);
        AddressChoice c;
        c.city = chosen.contains(QLatin1Char('c'));
        c.street = chosen.contains(QLatin1Char('s'));
        c.house = chosen.contains(QLatin1Char('h'));
        c.block = chosen.contains(QLatin1Char('b'));
        c.entrance = chosen.contains(QLatin1Char('e'));
        QCOMPARE(RequestBook::missingChoiceText(c), message);
    }

    // Each workstation prints the request it stored, even when another registers in between.
    void registrationReadsItsOwnNumber() {
        // The second session registers its request between this session's insert and its read, so
        // the read must not pick up the most recent id.
        auto other = m_database->connect();
        RequestBook here(s()), there(*other);
        NewRequest mine{m_entrance, m_account, QStringLiteral("НЕТ ЗВУКА В ТРУБКЕ"), QDate(2016, 5, 31)};
        const int id = here.registerRequest(mine);
        const int theirs = there.registerRequest(
            {m_otherEntrance, std::nullopt, QStringLiteral("ЧУЖАЯ"), QDate(2016, 5, 31)});
        // The two registrations must produce different numbers, and printing by id must return
        // this session's row, not the other one.
        QVERIFY(theirs != id);
        const db::Result printed = here.printedRequest(id);
        QCOMPARE(printed.rowCount(), 1);
        QCOMPARE(printed.value(0, QStringLiteral("text_zayavki")).toString(),
                 QStringLiteral("НЕТ ЗВУКА В ТРУБКЕ"));
        // A new request starts open, with no completion date and no executor, and it keeps the
        // account it was given.
        QCOMPARE(printed.value(0, QStringLiteral("status")).toBool(), false);
        QVERIFY(printed.isNull(0, printed.columnIndex(QStringLiteral("data_vipolneniya"))));
        QVERIFY(printed.isNull(0, printed.columnIndex(QStringLiteral("id_sotrudnika"))));
        QCOMPARE(printed.value(0, QStringLiteral("id_abonenta")).toLongLong(), m_account);
        // Without an apartment the request is about the whole entrance.
        const db::Result whole = there.printedRequest(theirs);
        QVERIFY(whole.isNull(0, whole.columnIndex(QStringLiteral("id_abonenta"))));
        QCOMPARE(whole.value(0, QStringLiteral("nlk")).toString(), QString());
        // Both rows are removed so that the filter rows later see only the five fixture requests.
        s().exec(QStringLiteral("delete from korvel.zayavka where id_zayavki in (:a, :b)"),
                 {{QStringLiteral("a"), id}, {QStringLiteral("b"), theirs}});
    }

    // "Печать" pressed twice stores one request; the next draft stores the next one.
    void draftStoresOnce() {
        RequestBook book(s());
        RequestDraft draft;
        // Counting the whole table before and after shows how many inserts each store actually
        // made.
        const int before = count(QStringLiteral("select count(*) from korvel.zayavka"));
        const NewRequest r{m_entrance, std::nullopt, QStringLiteral("ДВЕРЬ"), QDate(2016, 6, 1)};
        const int id = draft.store(book, r);
        // The second store on the same draft returns the first id without inserting, as the count
        // of before + 1 confirms.
        QCOMPARE(draft.store(book, r), id);
        QCOMPARE(count(QStringLiteral("select count(*) from korvel.zayavka")), before + 1);
        // start begins a new draft, so the next store inserts again.
        draft.start();
        QVERIFY(!draft.isStored());
        const int next = draft.store(book, r);
        // The test expects ids to grow, so the second request must have the larger number.
        QVERIFY(next > id);
        QCOMPARE(count(QStringLiteral("select count(*) from korvel.zayavka")), before + 2);
        // A refused insert leaves the draft unstored, so the operator can try again.
        RequestDraft refused;
        // An entrance id the fixture did not create makes the insert fail with db::Error; the
        // draft must not keep any id from the failed attempt.
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 refused.store(book, {999999, std::nullopt, QString(), QDate(2016, 6, 1)}));
        QVERIFY(!refused.isStored());
        // Both stored requests are removed so the journal again holds only the five fixture
        // requests.
        for (int n : {id, next})
            book.remove(n);
    }

    void filtered_data() {
        QTest::addColumn<QString>("employee"); // "ivanov", "petrov" or empty
        QTest::addColumn<QString>("status");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("expected"); // names in list order (newest entry first); "-": no statement
        const QDate m1(2016, 3, 1), m31(2016, 3, 31);
        // A null QDate leaves that bound open; an empty status or employee adds no condition.
        QTest::newRow("nothing: all, newest first") << ""
                                                    << "" << QDate() << QDate() << "ecdba";
        QTest::newRow("open") << ""
                              << "Не выполненные" << QDate() << QDate() << "eda";
        QTest::newRow("done") << ""
                              << "Выполненные" << QDate() << QDate() << "cb";
        QTest::newRow("employee") << "ivanov"
                                  << "" << QDate() << QDate() << "ba";
        QTest::newRow("dismissed employee") << "petrov"
                                            << "" << QDate() << QDate() << "ec";
        // from 31 Mar keeps c, entered that day, and to 1 Mar keeps b, entered that day, so both
        // bounds are inclusive.
        QTest::newRow("from, inclusive") << ""
                                         << "" << m31 << QDate() << "ec";
        QTest::newRow("to, inclusive") << ""
                                       << "" << QDate() << m1 << "ba";
        QTest::newRow("range, both ends") << ""
                                          << "" << m1 << m31 << "cdb";
        QTest::newRow("one day") << ""
                                 << "" << m1 << m1 << "b";
        QTest::newRow("done in range") << ""
                                       << "Выполненные" << m1 << m31 << "cb";
        QTest::newRow("open in range") << ""
                                       << "Не выполненные" << m1 << m31 << "d";
        QTest::newRow("employee and range") << "ivanov"
                                            << "" << m1 << m31 << "b";
        // e was entered on 1 Apr, the to date itself, and it is open and Petrov's, so it is the
        // only match.
        QTest::newRow("employee, status, to") << "petrov"
                                              << "Не выполненные" << QDate() << QDate(2016, 4, 1) << "e";
        QTest::newRow("all four") << "ivanov"
                                  << "Выполненные" << m1 << m31 << "b";
        // When from is after to, a statement is still built but it returns no rows; an empty
        // expected string means an empty id list, which differs from "-".
        QTest::newRow("empty range") << ""
                                     << "" << m31 << m1 << "";
        // Status is matched exactly against the known labels: a lowercase spelling or any other
        // text gives no statement at all, never a query containing that text.
        QTest::newRow("status typed by hand") << ""
                                              << "выполненные" << QDate() << QDate() << "-";
        QTest::newRow("quote typed as status")
            << ""
            << "'; drop table korvel.zayavka; --" << QDate() << QDate() << "-";
    }
    void filtered() {
        QFETCH(QString, employee);
        QFETCH(QString, status);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, expected);
        RequestFilter f;
        if (employee == QLatin1String("ivanov"))
            f.employee = m_ivanov;
        else if (employee == QLatin1String("petrov"))
            f.employee = m_petrov;
        f.status = status;
        f.from = from;
        f.to = to;
        // An absent statement is what "-" rows expect; otherwise its sql and params are executed
        // as given.
        const auto st = JournalFilter::filtered(f);
        if (expected == QLatin1String("-")) {
            QVERIFY(!st);
            return;
        }
        QVERIFY(st);
        QList<int> want;
        // Each letter becomes its fixture id, and the statement's rows must come back in exactly
        // this order.
        for (QChar c : expected)
            want << m_request.value(QString(c));
        QCOMPARE(column(s().exec(st->sql, st->params), QStringLiteral("id_zayavki")), want);
    }

    void byNumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("statement");
        // %1 is replaced with the id of request c; rows without it are passed as typed.
        QTest::newRow("number") << "%1" << true;
        // Blanks and a newline around the number are accepted, as when a number is pasted in.
        QTest::newRow("pasted with blanks") << " %1\n" << true;
        // A well-formed number with no matching request still yields a statement; that statement
        // simply returns no rows.
        QTest::newRow("no such request") << "987654" << true;
        QTest::newRow("empty") << "" << false;
        // Only a positive whole number yields a statement. Letters, a sign, zero, a value beyond
        // the 32-bit int range, or trailing text give none.
        QTest::newRow("letters") << "%1А" << false;
        QTest::newRow("sign") << "-%1" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("too large") << "99999999999" << false;
        QTest::newRow("text that would close the condition") << "1 or 1=1" << false;
    }
    void byNumber() {
        QFETCH(QString, typed);
        QFETCH(bool, statement);
        const int id = m_request.value(QStringLiteral("c"));
        const auto st = JournalFilter::byNumber(typed.contains(QLatin1String("%1")) ? typed.arg(id) : typed);
        QCOMPARE(bool(st), statement);
        if (st) {
            const QList<int> rows = column(s().exec(st->sql, st->params), QStringLiteral("id_zayavki"));
            // A matching statement returns exactly request c, once.
            QCOMPARE(rows, typed == QLatin1String("987654") ? QList<int>{} : QList<int>{id});
        }
    }

    // Completion writes its four columns only: a text corrected meanwhile on another workstation stays.
    void completionKeepsConcurrentText() {
        testsupport::Fixture f(s());
        // Creates a request on the fixture account with employee 0 and the text СТАРЫЙ ТЕКСТ.
        const int id = f.request(m_entrance, m_account, 0, QStringLiteral("СТАРЫЙ ТЕКСТ"));
        auto other = m_database->connect();
        RequestBook here(s()), there(*other);
        // This workstation opened the request before the other corrected its text.
        const db::Result seen = s().exec(sql::kCompletionRequest, {{QStringLiteral("id_zayavki"), id}});
        QCOMPARE(seen.value(0, QStringLiteral("text_zayavki")).toString(), QStringLiteral("СТАРЫЙ ТЕКСТ"));
        // correctText and complete return whether a row was updated; here both rows exist, so both
        // calls return true.
        QVERIFY(there.correctText(id, QStringLiteral("НОВЫЙ ТЕКСТ")));
        // Completion is given the date, the work done and the executor; only the columns these
        // fill and status change.
        QVERIFY(here.complete(id, {QDate(2016, 7, 2), QStringLiteral("ЗАМЕНЁН ЗАМОК"), m_ivanov}));

        const db::Result r = here.printedRequest(id);
        QCOMPARE(r.value(0, QStringLiteral("text_zayavki")).toString(), QStringLiteral("НОВЫЙ ТЕКСТ"));
        QCOMPARE(r.value(0, QStringLiteral("status")).toBool(), true);
        QCOMPARE(r.value(0, QStringLiteral("data_vipolneniya")).toDate(), QDate(2016, 7, 2));
        QCOMPARE(r.value(0, QStringLiteral("chto_sdelsno")).toString(), QStringLiteral("ЗАМЕНЁН ЗАМОК"));
        QCOMPARE(r.value(0, QStringLiteral("fio_sot")).toString(), QStringLiteral("ИВАНОВ"));
        // Completion leaves the entry date alone, so it stays the day the fixture inserted the
        // row.
        QCOMPARE(r.value(0, QStringLiteral("data_vvoda")).toDate(), QDate::currentDate());
        QCOMPARE(r.value(0, QStringLiteral("id_abonenta")).toLongLong(), m_account);
        // Listed under "Выполненные" now.
        const auto done = JournalFilter::filtered({std::nullopt, QStringLiteral("Выполненные"), {}, {}});
        QVERIFY(column(s().exec(done->sql, done->params), QStringLiteral("id_zayavki")).contains(id));

        // Without an executor the request is completed all the same.
        const int second = f.request(m_entrance);
        // An empty work text and no executor still complete the request and set its status.
        QVERIFY(here.complete(second, {QDate(2016, 7, 3), QString(), std::nullopt}));
        QCOMPARE(here.printedRequest(second).value(0, QStringLiteral("status")).toBool(), true);

        // A request deleted meanwhile is reported, not taken as saved.
        QVERIFY(there.remove(id));
        QVERIFY(!here.complete(id, {QDate(2016, 7, 2), QString(), m_ivanov}));
        QVERIFY(!here.correctText(id, QStringLiteral("X")));
        QVERIFY(!here.remove(id));
        here.remove(second);
        // A text over the column's length is refused, and the stored text stays.
        const int third = f.request(m_entrance, 0, 0, QStringLiteral("КОРОТКИЙ"));
        // A text one character over kMaxTextLength is refused with db::Error, and the stored text
        // remains; exactly kMaxTextLength is accepted.
        QVERIFY_THROWS_EXCEPTION(
            db::Error, here.correctText(third, QString(RequestBook::kMaxTextLength + 1, QChar(u'Я'))));
        QVERIFY(here.correctText(third, QString(RequestBook::kMaxTextLength, QChar(u'Я'))));
        here.remove(third);
    }

    void selected_data() {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("none") << "";
        QTest::newRow("one") << "c";
        // The rows follow the order of the ids passed, not entry date or id, so dab and bda come
        // back in different orders; an empty list gives no rows.
        QTest::newRow("three in grid order") << "dab";
        QTest::newRow("three, other order") << "bda";
    }
    void selected() {
        QFETCH(QString, chosen);
        QList<int> ids;
        for (QChar c : chosen)
            ids << m_request.value(QString(c));
        RequestBook book(s());
        QCOMPARE(column(book.selectedRequests(ids), QStringLiteral("id_zayavki")), ids);
    }

    // Entrances whose block is empty or missing are found through the block list's own value:
    // whatever wrote them, the register keeps them as the one form "-".
    void blocksWithoutName() {
        testsupport::Fixture f(s());
        const int city = f.city(QStringLiteral("ПСКОВ"));
        const int street = f.street(city, QStringLiteral("МИРА"));
        // noBlock is created without a block argument and emptyBlock with an empty string; both
        // must be listed under the one block "-".
        const int noBlock = f.entrance(street, 7, 1, QStringLiteral("А"));
        const int emptyBlock = f.entrance(street, 7, 2, QStringLiteral("А"), QStringLiteral(""));
        const int block = f.entrance(street, 7, 3, QStringLiteral("А"), QStringLiteral("2"));
        const db::Result houses =
            s().exec(shell::address_sql::houses(), {{QStringLiteral("id_street"), street}});
        // All three entrances share house 7 with the letter А, so the house list has the single
        // entry 7А.
        QCOMPARE(texts(houses, QStringLiteral("n_dom_s_literoy")), QStringList{QStringLiteral("7А")});
        const db::Result blocks = s().exec(shell::address_sql::buildings(),
                                           {{QStringLiteral("id_street"), street},
                                            {QStringLiteral("n_dom_s_literoy"), QStringLiteral("7А")}});
        // Two block values are expected: "-" for the first two entrances and "2" for the third.
        QCOMPARE(blocks.rowCount(), 2);
        QHash<QString, QList<int>> found;
        for (int row = 0; row < blocks.rowCount(); ++row) {
            // The block value is passed back exactly as the block list returned it, so the
            // entrance query must match "-" for both unnamed forms.
            const db::Result e = s().exec(shell::address_sql::entrancesOfBuilding(),
                                          {{QStringLiteral("id_street"), street},
                                           {QStringLiteral("n_dom_s_literoy"), QStringLiteral("7А")},
                                           {QStringLiteral("korpus"), blocks.value(row, 0)}});
            QList<int>& ids =
                found[blocks.isNull(row, 0) ? QStringLiteral("null") : blocks.value(row, 0).toString()];
            for (int r = 0; r < e.rowCount(); ++r)
                ids << int(e.value(r, QStringLiteral("id_podezd")).toLongLong());
            // Sorting makes the comparison independent of the order in which the entrance query
            // returns its rows.
            std::sort(ids.begin(), ids.end());
        }
        QCOMPARE(found.value(QStringLiteral("-")), (QList<int>{noBlock, emptyBlock}));
        QCOMPARE(found.value(QStringLiteral("2")), QList<int>{block});
    }

    // Dismissed employees are offered to the journal's filter but not for completion.
    void employeeLists() {
        // tex joins the name and the status, and both fixture employees appear, including the
        // dismissed one.
        const db::Result filter = s().exec(sql::kEmployeesForFilter);
        QCOMPARE(texts(filter, QStringLiteral("tex")),
                 (QStringList{QStringLiteral("ИВАНОВ - Работает"), QStringLiteral("ПЕТРОВ - Уволен")}));
        const db::Result completion = s().exec(sql::kEmployeesForCompletion);
        QCOMPARE(texts(completion, QStringLiteral("fio_sot")), QStringList{QStringLiteral("ИВАНОВ")});
        // Marking an employee dismissed keeps the requests carried out.
        EmployeeBook book(s());
        // Ivanov's requests are counted before the status change so the count can be compared
        // afterwards.
        const int requests =
            count(QStringLiteral("select count(*) from korvel.zayavka where id_sotrudnika=:e"),
                  {{QStringLiteral("e"), m_ivanov}});
        // Marking Ivanov dismissed empties the completion list, because Petrov is already
        // dismissed.
        book.rename(m_ivanov, QStringLiteral("ИВАНОВ"), EmployeeBook::dismissedStatus());
        QCOMPARE(s().exec(sql::kEmployeesForCompletion).rowCount(), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from korvel.zayavka where id_sotrudnika=:e"),
                       {{QStringLiteral("e"), m_ivanov}}),
                 requests);
        // Ivanov's working status is restored so later code sees the employees as initTestCase
        // left them.
        book.rename(m_ivanov, QStringLiteral("ИВАНОВ"), EmployeeBook::workingStatus());
        // A second employee of the same name is refused.
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 book.add(QStringLiteral("ИВАНОВ"), EmployeeBook::workingStatus()));
    }

    // Deleting an employee takes their requests with them; a failure leaves both.
    void employeeDeletion() {
        testsupport::Fixture f(s());
        EmployeeBook book(s());
        const int sidorov = f.employee(QStringLiteral("СИДОРОВ"));
        for (int i = 0; i < 3; ++i)
            f.request(m_entrance, 0, sidorov);
        // "is distinct from" also counts requests whose employee is null, which "<>" would skip,
        // so this counts every request that is not Sidorov's.
        const int others = count(
            QStringLiteral("select count(*) from korvel.zayavka where id_sotrudnika is distinct from :e"),
            {{QStringLiteral("e"), sidorov}});
        // The employee's row cannot go: the requests must come back.
        s().execScript(QStringLiteral("create function korvel.refuse_for_test() returns trigger language "
                                      "plpgsql as $$ begin raise exception 'refused'; end $$;"
                                      "create trigger refuse before delete on korvel.sotrudnik for each row "
                                      "execute function korvel.refuse_for_test();"));
        QVERIFY_THROWS_EXCEPTION(db::Error, book.removeWithRequests(sidorov));
        // All three requests and the employee row remain, so the request deletions were undone
        // together with the failed employee delete.
        QCOMPARE(count(QStringLiteral("select count(*) from korvel.zayavka where id_sotrudnika=:e"),
                       {{QStringLiteral("e"), sidorov}}),
                 3);
        QCOMPARE(count(QStringLiteral("select count(*) from korvel.sotrudnik where id_sotrudnika=:e"),
                       {{QStringLiteral("e"), sidorov}}),
                 1);
        // The failure must also leave no transaction open on the session, or later statements
        // would run inside it.
        QVERIFY(!s().inTransaction());
        s().exec(QStringLiteral("drop trigger refuse on korvel.sotrudnik"));

        // Once the trigger is dropped, removeWithRequests returns the number of requests it
        // deleted, here 3.
        QCOMPARE(book.removeWithRequests(sidorov), 3);
        QCOMPARE(count(QStringLiteral("select count(*) from korvel.zayavka where id_sotrudnika=:e"),
                       {{QStringLiteral("e"), sidorov}}),
                 0);
        QCOMPARE(count(QStringLiteral("select count(*) from korvel.sotrudnik where id_sotrudnika=:e"),
                       {{QStringLiteral("e"), sidorov}}),
                 0);
        // Requests belonging to other employees, or to none, are left untouched.
        QCOMPARE(count(QStringLiteral("select count(*) from korvel.zayavka")), others);
    }
};

// Generates main, which runs initTestCase first, then each slot in declaration order, feeding each
// one the rows of its _data slot, and cleanupTestCase last.
QTEST_MAIN(TestRequestCore)
#include "test_request_core.moc"
