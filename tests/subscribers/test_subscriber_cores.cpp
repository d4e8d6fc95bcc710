// The subscriber cores on a real database: the checks, a change racing a payment, the end of a
// disconnection, the deletion as one unit and the card's lookup.
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "subscribers/core/subscriber_checks.h"
#include "subscribers/core/subscriber_deletion.h"
#include "subscribers/core/subscriber_lookup.h"
#include "subscribers/core/subscriber_statements.h"
#include "subscribers/core/subscriber_store.h"
#include "tests/support/test_database.h"

#include <QtTest>

using subscribers::SubscriberStore;
using testsupport::Fixture;
using namespace testsupport::literals;

// Tests the subscriber core classes directly on a test database, without windows. init connects a
// session and builds a place (entrance, tariff and benefit) through Fixture with 300_rub. The
// tests then store or change subscribers through Fixture or SubscriberStore and check the result
// with plain SQL through scalar. read() turns the subscriber query's row into the SubscriberValues
// map that SubscriberStore::modify takes as the row before the change, so a test plays an operator
// who read, edited and saved. Some tests open a second connection to stand in for another
// workstation, or pin korvel.today with set_config so that day counts and debts are fixed.
class TestSubscriberCores : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    Fixture::Place m_place{};

    // Runs the query and returns its single value, such as a count or a concatenated row.
    QVariant scalar(const QString& sql, const db::Params& p = {}) { return m_session->exec(sql, p).scalar(); }
    // The stored row as the subscriber window reads it.
    subscribers::SubscriberValues read(qint64 account) {
        // Copies row 0 column by column under the query's own column names, the same keys the
        // store reads back.
        const db::Result r = m_session->exec(subscribers::sql::kSubscriber, {{"id_abonenta", account}});
        subscribers::SubscriberValues v;
        for (int c = 0; c < r.columnCount(); ++c)
            v.insert(r.columnName(c), r.value(0, c));
        return v;
    }

private slots:
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_session = m_db->connect();
        // A new database and place for every test, so account numbers and apartments start from
        // the same state.
        m_place = Fixture(*m_session).place(300_rub);
    }
    void cleanup() {
        // The session is released before the database it was connected to.
        m_session.reset();
        m_db.reset();
    }

    void registrationChecksInOrder_data() {
        // Indices follow the eight fields in check order; -1 is the complete input that must give
        // an empty message.
        QTest::addColumn<int>("missing"); // index of the empty field; -1: none
        QTest::addColumn<QString>("message");
        const char* messages[] = {"Выберите город",   "Выберите улицу",         "Выберите № дома",
                                  "Выберите подъезд", "Введите номер квартиры", "Ввведите ФИО абонента",
                                  "Введите тариф",    "Выберите льготу"};
        for (int i = 0; i < 8; ++i)
            QTest::newRow(messages[i]) << i << QString::fromUtf8(messages[i]);
        QTest::newRow("complete") << -1 << QString();
    }
    void registrationChecksInOrder() {
        QFETCH(int, missing);
        QFETCH(QString, message);
        subscribers::SubscriberInput in{"МОСКВА", "ТВЕРСКАЯ", "5", "1", "12", "ИВАНОВ", "ОБЫЧНЫЙ", "НЕТ"};
        QString* fields[] = {&in.city,      &in.street, &in.house,  &in.entrance,
                             &in.apartment, &in.fio,    &in.tariff, &in.benefit};
        // The missing field gets two spaces, so blank text counts as empty. Every later field is
        // cleared too, yet only the earliest gap is named: with missing 4, apartment through
        // benefit are all empty and the apartment message is expected.
        if (missing >= 0) {
            *fields[missing] = QStringLiteral("  ");
            // Later fields missing too: the first one is named.
            for (int i = missing + 1; i < 8; ++i)
                fields[i]->clear();
        }
        QCOMPARE(subscribers::SubscriberChecks::firstMissing(in), message);
    }

    void registrationWithAndWithoutTypedAccount() {
        SubscriberStore store(*m_session);
        subscribers::SubscriberValues v{{"id_podezd", m_place.entrance},
                                        {"n_kvartiri", 7},
                                        {"fio", "ПЕТРОВ"},
                                        {"id_tarifa", m_place.tariff},
                                        {"id_lgoti", m_place.benefit},
                                        {"otkl", true},
                                        {"summa", 0},
                                        {"dolg", 0},
                                        {"summa2", 0}};
        // With false the store numbers the account itself, from 100000 upward.
        const qint64 numbered = store.insert(v, false);
        QVERIFY(numbered >= 100000);
        // Disconnected without a date: from today; an empty d_otkl is 0.
        QCOMPARE(scalar("select (data_otkl = korvel.today())::text || d_otkl from korvel.abonenti where "
                        "id_abonenta = :a",
                        {{"a", numbered}})
                     .toString(),
                 QStringLiteral("true0"));
        // With true the typed id_abonenta is kept as given, here 555001, on apartment 8.
        v.insert("id_abonenta", 555001);
        v.insert("n_kvartiri", 8);
        QCOMPARE(store.insert(v, true), qint64(555001));
        // The same account again, or the same apartment again: refused, nothing stored.
        v.insert("n_kvartiri", 9);
        // Account 555001 again, now on apartment 9, is refused. Then a new account on apartment 8,
        // which is taken, is refused too; only two rows remain.
        QVERIFY_THROWS_EXCEPTION(db::Error, store.insert(v, true));
        v.insert("id_abonenta", 555002);
        v.insert("n_kvartiri", 8);
        QVERIFY_THROWS_EXCEPTION(db::Error, store.insert(v, true));
        QCOMPARE(scalar("select count(*) from korvel.abonenti").toInt(), 2);
    }

    // The store writes the opening balances with the row and notes on the session what it stored,
    // once per unit of work; a refused registration or change notes nothing.
    void storeNotesWhatItStored() {
        // Each delivery adds one list of subscriber keys, so delivered.size() counts units of work
        // and each element shows which accounts one of them stored.
        QList<QList<qint64>> delivered;
        m_session->setChangeListener(
            [&delivered](const db::Changes& c) { delivered << c.keys(db::Topic::Subscribers); });
        SubscriberStore store(*m_session);
        // Mixed value types on purpose: "12.50" and 3 become money 12.50 and 3.00, a null summa2
        // stays null and the text "4" becomes d_otkl 4.
        const subscribers::SubscriberValues v{{"id_podezd", m_place.entrance},
                                              {"n_kvartiri", 7},
                                              {"fio", "ПЕТРОВ"},
                                              {"id_tarifa", m_place.tariff},
                                              {"id_lgoti", m_place.benefit},
                                              {"summa", "12.50"},
                                              {"dolg", 3},
                                              {"summa2", QVariant()},
                                              {"d_otkl", "4"},
                                              {"data_zakld", QDate(2024, 1, 15)}};
        const qint64 account = store.insert(v, false);
        QCOMPARE(delivered, QList<QList<qint64>>{{account}});
        QCOMPARE(
            scalar("select concat_ws('|', summa, dolg, coalesce(summa2::text, 'null'), d_otkl, data_zakld) "
                   "from korvel.abonenti where id_abonenta = :a",
                   {{"a", account}})
                .toString(),
            QStringLiteral("12.50|3.00|null|4|2024-01-15"));
        // A refused insert throws db::Error and delivers nothing, so the count stays at one.
        QVERIFY_THROWS_EXCEPTION(db::Error, store.insert(v, false)); // the same apartment
        QCOMPARE(delivered.size(), 1);

        // before is the row as read. The first modify matches the stored row and goes through; a
        // second modify with the same before no longer matches, because the row has changed since.
        const subscribers::SubscriberValues before = read(account);
        subscribers::SubscriberValues changed = before;
        changed.insert("fio", "СИДОРОВ");
        changed.insert("dolg", "7.25");
        QCOMPARE(store.modify(account, changed, before), SubscriberStore::Outcome::Stored);
        QCOMPARE(delivered.size(), 2);
        QCOMPARE(delivered.last(), QList<qint64>{account});
        QCOMPARE(
            scalar("select dolg from korvel.abonenti where id_abonenta = :a", {{"a", account}}).toString(),
            QStringLiteral("7.25"));
        // The same change again, on the row as it was read: refused, nothing noted.
        QCOMPARE(store.modify(account, changed, before), SubscriberStore::Outcome::ChangedElsewhere);
        // The refused change delivers nothing.
        QCOMPARE(delivered.size(), 2);
    }

    // A payment recorded on another connection while the operator edits: a change that leaves the
    // money alone keeps it; a change of the paid sum itself is refused as a whole.
    void paymentDuringChangeSurvives_data() {
        // The subscriber starts with 50, 20 and 5, and the other connection raises summa to 150
        // before the save. Only the operator's change of summa itself is refused, and then fio
        // stays ПЕТРОВ as well.
        QTest::addColumn<QString>("field");    // the money column the operator changes; empty: none
        QTest::addColumn<QString>("expected"); // summa|dolg|summa2|fio after the store
        QTest::addColumn<bool>("stored");
        QTest::newRow("money untouched") << ""
                                         << "150.00|20.00|5.00|СИДОРОВ" << true;
        QTest::newRow("debt changed") << "dolg"
                                      << "150.00|99.99|5.00|СИДОРОВ" << true;
        QTest::newRow("paid sum changed") << "summa"
                                          << "150.00|20.00|5.00|ПЕТРОВ" << false;
    }
    void paymentDuringChangeSurvives() {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QFETCH(bool, stored);
        Fixture::Subscriber s = Fixture::subscriberIn(m_place);
        s.fio = "ПЕТРОВ";
        s.summa = 50_rub;
        s.dolg = 20_rub;
        s.summa2 = 5_rub;
        const qint64 account = Fixture(*m_session).subscriber(s);
        const subscribers::SubscriberValues before = read(account);

        // The second connection's payment lands after before was read, so before still holds summa
        // 50.
        auto other = m_db->connect();
        other->exec("update korvel.abonenti set summa = summa + 100 where id_abonenta = :a",
                    {{"a", account}});

        subscribers::SubscriberValues changed = before;
        changed.insert("fio", "СИДОРОВ");
        // 99.99 is written into the one money column named by the row; the empty row changes only
        // fio.
        if (!field.isEmpty())
            changed.insert(field, 99.99);
        const auto outcome = SubscriberStore(*m_session).modify(account, changed, before);
        QCOMPARE(outcome == SubscriberStore::Outcome::Stored, stored);
        QCOMPARE(
            scalar(
                "select concat_ws('|', summa, dolg, summa2, fio) from korvel.abonenti where id_abonenta = :a",
                {{"a", account}})
                .toString(),
            expected);
    }

    // Ending a disconnection adds its days once, whatever is stored afterwards.
    void disconnectionDaysCountedOnce() {
        // Charged from a month ago, disconnected ten days ago with 5 days counted from before, so
        // reconnecting must give 5 + 10 = 15.
        Fixture::Subscriber s = Fixture::subscriberIn(m_place);
        s.chargeStart = QDate::currentDate().addMonths(-1); // charged since before the disconnection
        s.disconnected = true;
        s.disconnectedOn = QDate::currentDate().addDays(-10);
        s.earlierDisconnectedDays = 5;
        const qint64 account = Fixture(*m_session).subscriber(s);
        // Pins korvel.today to the server's date for the whole session (false: not only the
        // current transaction), so the ten days are counted against the same day the fixture used.
        m_session->exec("select set_config('korvel.today', current_date::text, false)");
        SubscriberStore store(*m_session);
        // The second pass saves "not disconnected" on a row that is already connected. d_otkl
        // stays 15, which shows the days are added only on the actual reconnection.
        for (int i = 0; i < 2; ++i) {
            subscribers::SubscriberValues v = read(account);
            v.insert("otkl", false);
            // before is read again on each pass, so the store never sees a stale row and refuses
            // nothing.
            QCOMPARE(store.modify(account, v, read(account)), SubscriberStore::Outcome::Stored);
            QCOMPARE(scalar("select d_otkl || '|' || coalesce(data_otkl::text, 'null') from korvel.abonenti "
                            "where id_abonenta = :a",
                            {{"a", account}})
                         .toString(),
                     QStringLiteral("15|null"));
        }
        // Disconnected again without a date: from today, no days added.
        subscribers::SubscriberValues v = read(account);
        // Disconnecting again without a date sets data_otkl to today and leaves the 15 days alone.
        v.insert("otkl", true);
        QCOMPARE(store.modify(account, v, read(account)), SubscriberStore::Outcome::Stored);
        QCOMPARE(scalar("select d_otkl || '|' || (data_otkl = korvel.today()) from korvel.abonenti where "
                        "id_abonenta = :a",
                        {{"a", account}})
                     .toString(),
                 QStringLiteral("15|true"));
    }

    // A card saved with the charge start moved or kept and "Было отключено" left, changed or
    // emptied: the days typed are the days stored, whatever happens to the charge start, and the
    // debt follows them (tariff 300; today 15.06.2026; stored: since 15.03.2026, 5 days).
    void cardSaveKeepsTypedDays_data() {
        // Charge start, the text typed in "Было отключено", and the expected d_otkl|debt. The
        // numbers fit 300 per month less 10 per day: kept start 15.03 gives three months, 900, and
        // 5 days take 50, leaving 850; moved start 15.04 gives 600 and 550.
        QTest::addColumn<QDate>("chargeStart");
        QTest::addColumn<QVariant>("days");
        QTest::addColumn<QString>("expected"); // d_otkl|debt
        const QDate moved(2026, 4, 15), kept(2026, 3, 15);
        QTest::newRow("start moved, days equal") << moved << QVariant("5") << "5|550.00";
        QTest::newRow("start moved, days changed") << moved << QVariant("10") << "10|500.00";
        // An empty text is stored as 0 days, so the debt is the full 600.
        QTest::newRow("start moved, days emptied") << moved << QVariant("") << "0|600.00";
        QTest::newRow("start kept, days equal") << kept << QVariant("5") << "5|850.00";
        QTest::newRow("start kept, days changed") << kept << QVariant("10") << "10|800.00";
        QTest::newRow("start kept, days emptied") << kept << QVariant("") << "0|900.00";
    }
    void cardSaveKeepsTypedDays() {
        QFETCH(QDate, chargeStart);
        QFETCH(QVariant, days);
        QFETCH(QString, expected);
        // Today is pinned to 2026-06-15 before the fixture runs, so the months charged are the
        // same on any day.
        m_session->exec("select set_config('korvel.today', '2026-06-15', false)");
        Fixture::Subscriber s = Fixture::subscriberIn(m_place);
        s.chargeStart = QDate(2026, 3, 15);
        s.earlierDisconnectedDays = 5;
        const qint64 account = Fixture(*m_session).subscriber(s);
        subscribers::SubscriberValues v = read(account);
        // The charge start and the days are written into a freshly read card; the second
        // read(account) is the unchanged row as before.
        v.insert("data_zakld", chargeStart);
        v.insert("d_otkl", days);
        QCOMPARE(SubscriberStore(*m_session).modify(account, v, read(account)),
                 SubscriberStore::Outcome::Stored);
        QCOMPARE(scalar("select a.d_otkl || '|' || c.debt from korvel.abonenti a, korvel.d_abonenta d "
                        "cross join lateral korvel.charge(d, 1, false) c "
                        "where a.id_abonenta = :a and d.id_abonenta = a.id_abonenta",
                        {{"a", account}})
                     .toString(),
                 expected);
        // After each save the journal must still account for every stored balance.
        const QString differences = testsupport::journalDifferences(*m_session);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    // Every change of a card's balances is journalled in its unit of work: the typed amounts as
    // corrections with the value before and after and the operator, the charge start, the
    // disconnection with its day and the reconnection; nothing when the balances stay.
    void cardChangesAreJournalled() {
        // Today is pinned so the journal's event dates are fixed; it is moved ten days on below
        // for the reconnection.
        m_session->exec("select set_config('korvel.today', '2026-06-15', false)");
        Fixture::Subscriber s = Fixture::subscriberIn(m_place);
        s.chargeStart = QDate(2026, 3, 15);
        s.dolg = 1700_rub;
        const qint64 account = Fixture(*m_session).subscriber(s);
        SubscriberStore store(*m_session);
        // Each save reads the card afresh and changes one field, so every journal row can be
        // traced to one call.
        auto save = [&](const QString& field, const QVariant& value) {
            subscribers::SubscriberValues v = read(account);
            v.insert(field, value);
            QCOMPARE(store.modify(account, v, read(account)), SubscriberStore::Outcome::Stored);
        };
        // A change of the name alone touches no balance, and the expected list has no row for it.
        save("fio", "СИДОРОВ");  // no balance changes: no row
        save("dolg", "1500.00"); // a correction
        save("data_zakld", QDate(2026, 4, 1));
        save("otkl", true); // disconnected today
        m_session->exec("select set_config('korvel.today', '2026-06-25', false)");
        save("otkl", false); // 10 days later
        // Each journal row is joined into kind, date, before, after and whether recorded_by is the
        // session user; rows are ordered by id, so the list is checked in order.
        const QString journal =
            scalar("select string_agg(concat_ws(' ', kind, event_date, before, after, recorded_by = "
                   "session_user), "
                   "E'\\n' order by id) from korvel.account_journal where id_abonenta = :a",
                   {{"a", account}})
                .toString();
        // The opening row has no before part: the fixture's balances, including the 1700 debt,
        // appear as after only.
        const QString opening =
            QStringLiteral("opening 2026-03-15 {\"dolg\": 1700.00, \"summa\": 0.00, "
                           "\"d_otkl\": 0, \"summa2\": 0.00, \"data_zakld\": \"2026-03-15\"} t");
        QCOMPARE(journal.split('\n'),
                 QStringList({opening, "correction 2026-06-15 {\"dolg\": 1700.00} {\"dolg\": 1500.00} t",
                              "charge_start 2026-04-01 {\"d_otkl\": 0, \"data_zakld\": \"2026-03-15\"} "
                              "{\"d_otkl\": 0, \"data_zakld\": \"2026-04-01\"} t",
                              "disconnection 2026-06-15 {\"d_otkl\": 0, \"data_zakld\": \"2026-04-01\"} "
                              "{\"d_otkl\": 0, \"data_zakld\": \"2026-04-01\"} t",
                              "reconnection 2026-06-25 {\"d_otkl\": 0, \"data_zakld\": \"2026-04-01\"} "
                              "{\"d_otkl\": 10, \"data_zakld\": \"2026-04-01\"} t"}));
        const QString differences = testsupport::journalDifferences(*m_session);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
        // A balance written past the journal is found.
        m_session->exec("update korvel.abonenti set summa = summa + 1 where id_abonenta = :a",
                        {{"a", account}});
        // Raising summa by 1 with plain SQL bypasses the journal, so journalDifferences reports
        // the account with summa 1.00 against 0.00 by the journal.
        QCOMPARE(testsupport::journalDifferences(*m_session),
                 QStringLiteral("л/с %1: summa 1.00, по журналу 0.00").arg(account));
    }

    void deletionIsOneUnit_data() {
        QTest::addColumn<bool>("withRequest");
        QTest::addColumn<bool>("paidMeanwhile");
        // Three outcomes: refused because a request points at the subscriber, deleted together
        // with its payments, and refused because a payment arrived during the deletion.
        QTest::newRow("refused: a request refers to it") << true << false;
        QTest::newRow("deleted with its payments") << false << false;
        QTest::newRow("refused: a payment came in meanwhile") << false << true;
    }
    void deletionIsOneUnit() {
        QFETCH(bool, withRequest);
        QFETCH(bool, paidMeanwhile);
        Fixture f(*m_session);
        const qint64 account = f.subscriber(Fixture::subscriberIn(m_place));
        Fixture::Subscriber other = Fixture::subscriberIn(m_place);
        other.apartment = 2;
        const qint64 neighbour = f.subscriber(other);
        // The subscriber has two payments and the neighbour one. A refusal leaves "2|1|3"; a
        // deletion leaves "0|0|1", the neighbour's payment only.
        for (qint64 a : {account, account, neighbour})
            f.payment(a, QDate(2024, 3, 1), 100_rub);
        if (withRequest)
            f.request(m_place.entrance, account);
        // One query gives this subscriber's payments, whether its row exists, and all payments.
        const QString state =
            QStringLiteral("select (select count(*) from korvel.oplata where id_abonenta = :a) || '|' || "
                           "(select count(*) from korvel.abonenti where id_abonenta = :a) || '|' || (select "
                           "count(*) from korvel.oplata)");
        // The trigger fires before the subscriber row is deleted and inserts a payment for it, so
        // the deletion meets a payment that was not there when its payments were removed.
        if (paidMeanwhile) {
            // Another workstation's payment lands between the deletion of the payments and that
            // of the subscriber: played by a trigger that records it just then.
            m_session->exec(QStringLiteral(
                "create or replace function public.pay_meanwhile() returns trigger language plpgsql as $$ "
                "begin "
                "insert into korvel.oplata (id_abonenta, data_platega, summa_platega, prizn) "
                "values (old.id_abonenta, date '2024-03-02', 50, 'Офис'); return old; end $$"));
            m_session->exec(QStringLiteral("create trigger pay_meanwhile before delete on korvel.abonenti "
                                           "for each row execute function public.pay_meanwhile()"));
        }
        // The guard runs on every exit from the test, including a failed QCOMPARE's early return,
        // so the trigger is dropped on each path.
        const auto dropTrigger = qScopeGuard([&] {
            if (paidMeanwhile)
                m_session->exec(QStringLiteral("drop trigger pay_meanwhile on korvel.abonenti"));
        });
        QString refusal;
        // remove returns true only when nothing blocked it, and fills refusal with the message for
        // whichever case stopped it.
        QCOMPARE(subscribers::SubscriberDeletion::remove(*m_session, account, &refusal),
                 !withRequest && !paidMeanwhile);
        QCOMPARE(refusal, withRequest     ? subscribers::SubscriberDeletion::refusalMessage()
                          : paidMeanwhile ? subscribers::SubscriberDeletion::paidMeanwhileMessage()
                                          : QString());
        QCOMPARE(scalar(state, {{"a", account}}).toString(),
                 withRequest || paidMeanwhile ? QStringLiteral("2|1|3") : QStringLiteral("0|0|1"));
        // Neither a refusal nor a deletion leaves a transaction open on the session.
        QVERIFY(!m_session->inTransaction());
    }

    // Only whole, exact matches are found: the full name in the same letter case, or the account
    // number as written without a leading zero. Partial names and text with quotes find nothing.
    void cardLookup_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // the fio found; empty: none
        QTest::newRow("name") << "КОЗЛОВ К.К."
                              << "КОЗЛОВ К.К.";
        QTest::newRow("account") << "700100"
                                 << "КОЗЛОВ К.К.";
        QTest::newRow("name in other letter case") << "Козлов К.К."
                                                   << "";
        QTest::newRow("part of a name") << "КОЗЛОВ"
                                        << "";
        QTest::newRow("account with a leading zero") << "0700100"
                                                     << "";
        QTest::newRow("a quote") << "' or ''='"
                                 << "";
        // A name that reads as another subscriber's account is found as the name first.
        QTest::newRow("name before account") << "700102"
                                             << "700102";
    }
    // Three subscribers: КОЗЛОВ on 700100; one whose name is the text "700102" on 700101; ЛЕБЕДЕВ
    // on 700102. The text "700102" then matches both a name and an account.
    void cardLookup() {
        QFETCH(QString, text);
        QFETCH(QString, found);
        Fixture f(*m_session);
        Fixture::Subscriber s = Fixture::subscriberIn(m_place);
        s.fio = "КОЗЛОВ К.К.";
        s.account = 700100;
        f.subscriber(s);
        s.fio = "700102";
        s.account = 700101;
        s.apartment = 2;
        f.subscriber(s);
        s.fio = "ЛЕБЕДЕВ";
        s.account = 700102;
        s.apartment = 3;
        f.subscriber(s);
        // A found row must be exactly one, and it is the name match, not ЛЕБЕДЕВ's account.
        const db::Result r = subscribers::SubscriberLookup::find(*m_session, text, false, 3);
        QCOMPARE(r.rowCount(), found.isEmpty() ? 0 : 1);
        if (!found.isEmpty()) {
            QCOMPARE(r.value(0, "fio").toString(), found);
            // One month in advance of 300 for three months: nothing charged yet, 900 to pay.
            QCOMPARE(db::toMoney(r.value(0, "kopl")), 900_rub);
            // The second sum is fixed by the lookup's own query and is checked as it stands.
            QCOMPARE(db::toMoney(r.value(0, "koplsh")), 1000000900_rub);
        }
    }
};

QTEST_MAIN(TestSubscriberCores)
#include "test_subscriber_cores.moc"
