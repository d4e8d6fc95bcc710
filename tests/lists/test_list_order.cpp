// The subscriber list's address order, read from the places the database keeps for the
// entrances: always the order the address columns give, whatever changed in the directories.
#include "lists/core/list_statements.h"
#include "tests/support/lock_waits.h"
#include "tests/support/test_database.h"

#include <QtTest>
#include <thread>

using namespace testsupport::literals;

// Each test function, and each data row of addressOrder, gets a fresh database from init, which
// cleanup then drops: the session first, then the database it was connected from.
class TestListOrder : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> database;
    std::unique_ptr<db::Session> session;
    // Ids kept from init so that addressOrder can put them in place of the braces in its change
    // statements; blockEntrance has block "2", and emptyEntrance has no subscribers.
    int cityB = 0, streetA = 0, streetZ = 0, emptyEntrance = 0, blockEntrance = 0;
    int apartment = 0, tariff = 0, benefit = 0;

    // Joins the first column of every row with commas, so that two orders compare as one string in
    // QCOMPARE.
    QString accounts(const QString& sql) {
        const db::Result r = session->read(sql);
        QStringList out;
        for (int row = 0; row < r.rowCount(); ++row)
            out << r.text(row, 0);
        return out.join(QLatin1Char(','));
    }
    // Wraps a list statement as a subquery and keeps only id_abonenta, so the comparison sees just
    // the order of the accounts.
    QString listed(const QString& statement) {
        return accounts(QStringLiteral("select id_abonenta from (") + statement + QStringLiteral(") l"));
    }
    // What an ORDER BY over the address columns gives; a subscriber of no entrance comes last.
    QString expected(bool withBlock) {
        // Without the block the two entrances of house 3 on ЯБЛОЧНАЯ swap: with korpus, entrance 2
        // (block "1") comes before entrance 1 (block "2"); without it, entrance 1 comes first.
        return accounts(QStringLiteral("select id_abonenta from korvel.d_abonenta order by city, street, "
                                       "n_dom, ") +
                        (withBlock ? QStringLiteral("korpus, ") : QString()) +
                        QStringLiteral("n_podezda, n_kvartiri"));
    }
    // The apartment counter is shared by all calls, so numbers fall across the whole register: the
    // first call gives 499, 498, the next 497, 496.
    void residents(testsupport::Fixture& f, int entrance, int count) {
        testsupport::Fixture::Subscriber s;
        s.entrance = entrance;
        s.tariff = tariff;
        s.benefit = benefit;
        for (int k = 0; k < count; ++k) {
            // Apartments numbered down, so that an entrance's rows are not in the order of their keys.
            s.apartment = 500 - ++apartment;
            f.subscriber(s);
        }
    }

private slots:
    void init() {
        database = std::make_unique<testsupport::TestDatabase>();
        session = database->connect();
        testsupport::Fixture f(*session);
        tariff = f.tariff(300_rub);
        benefit = f.benefit(0);
        // Made out of order: the later city, street and house first.
        cityB = f.city(QStringLiteral("ЯРОСЛАВЛЬ"));
        const int cityA = f.city(QStringLiteral("АРЗАМАС"));
        streetZ = f.street(cityB, QStringLiteral("ЯБЛОЧНАЯ"));
        streetA = f.street(cityB, QStringLiteral("АЛЛЕЙНАЯ"));
        const int other = f.street(cityA, QStringLiteral("МИРА"));
        // Entrance 2 of house 12 is made before entrance 1, and house 12 before house 3.
        residents(f, f.entrance(streetZ, 12, 2), 2);
        residents(f, f.entrance(streetZ, 12, 1), 2);
        blockEntrance = f.entrance(streetZ, 3, 1, QString(), QStringLiteral("2"));
        residents(f, blockEntrance, 2);
        residents(f, f.entrance(streetZ, 3, 2, QString(), QStringLiteral("1")), 2);
        residents(f, f.entrance(streetA, 7, 1, QStringLiteral("А")), 1);
        residents(f, f.entrance(streetA, 7, 1), 2);
        residents(f, f.entrance(other, 1, 1), 3);
        emptyEntrance = f.entrance(other, 2, 1);
        testsupport::Fixture::Subscriber nowhere;
        nowhere.entrance = f.entrance(other, 9, 1);
        nowhere.tariff = tariff;
        nowhere.benefit = benefit;
        nowhere.apartment = 1;
        // Made in entrance 9 and then detached by the update below, so entrance 9 is left with no
        // subscriber and this subscriber has no entrance at all.
        const qint64 homeless = f.subscriber(nowhere);
        session->exec(QStringLiteral("update korvel.abonenti set id_podezd = null where id_abonenta = :a"),
                      {{QStringLiteral("a"), homeless}});
    }
    void cleanup() {
        session.reset();
        database.reset();
    }

    // The order after each kind of change to the directories: the places follow every one.
    void addressOrder_data() {
        // A statement with placeholders in braces; the empty first row changes nothing and checks
        // the order as init made it.
        QTest::addColumn<QString>("change");
        QTest::newRow("as made") << QString();
        QTest::newRow("street renamed") << QStringLiteral("update korvel.street set street = 'АБРИКОСОВАЯ' "
                                                          "where id_street = {streetZ}");
        QTest::newRow("city renamed") << QStringLiteral("update korvel.gorod set city = 'АБАКАН' where "
                                                        "id_gorod = {city}");
        // The only other city made in init is АРЗАМАС, so the street moves there.
        QTest::newRow("street moved to another city")
            << QStringLiteral("update korvel.street set id_gorod = (select min(id_gorod) from korvel.gorod "
                              "where id_gorod <> {city}) where id_street = {streetZ}");
        QTest::newRow("entrance moved")
            << QStringLiteral("update korvel.podezd set id_street = {streetA} where "
                              "id_podezd = {block}");
        QTest::newRow("block renamed") << QStringLiteral("update korvel.podezd set korpus = '0' where "
                                                         "id_podezd = {block}");
        QTest::newRow("entrance removed")
            << QStringLiteral("delete from korvel.podezd where id_podezd = {empty}");
        // One statement with a data-modifying CTE adds an entrance at house 5 and a subscriber in
        // it.
        QTest::newRow("entrance added") << QStringLiteral(
            "with p as (insert into korvel.podezd (id_street, n_dom, n_podezda) values "
            "({streetZ}, 5, 1) returning id_podezd) insert into korvel.abonenti (id_podezd, "
            "n_kvartiri, fio) select id_podezd, 1, 'НОВЫЙ' from p");
    }
    void addressOrder() {
        QFETCH(QString, change);
        change.replace(QStringLiteral("{city}"), QString::number(cityB))
            .replace(QStringLiteral("{streetA}"), QString::number(streetA))
            .replace(QStringLiteral("{streetZ}"), QString::number(streetZ))
            .replace(QStringLiteral("{block}"), QString::number(blockEntrance))
            .replace(QStringLiteral("{empty}"), QString::number(emptyEntrance));
        if (!change.isEmpty())
            session->exec(change);
        // The initial list is ordered with the block, the whole register without it.
        QCOMPARE(listed(lists::SubscriberListStatements::kInitial), expected(true));
        QCOMPARE(listed(lists::SubscriberListStatements::kAll), expected(false));
        // Without this check, data in which the block changed nothing would let the first
        // comparison pass without testing the block.
        if (change.isEmpty()) // the block matters in this register
            QVERIFY(expected(true) != expected(false));
    }

    // Two workstations add entrances at the same time: the second to commit ranks with the
    // first's entrance in view, so every entrance has its place.
    void entrancesAddedAtOnce() {
        // Two connections besides the test's own session, which only watches for the lock wait.
        auto first = database->connect();
        auto second = database->connect();
        // The first insert stays uncommitted, so the second connection's insert must wait on its
        // lock.
        first->exec(QStringLiteral("begin"));
        first->exec(
            QStringLiteral("insert into korvel.podezd (id_street, n_dom, n_podezda) values (%1, 1, 1)")
                .arg(streetA));
        std::thread other([&] {
            second->exec(QStringLiteral("insert into korvel.podezd (id_street, n_dom, n_podezda) values "
                                        "(%1, 2, 1)")
                             .arg(streetA));
        });
        // The result is checked only after commit and join: a failed QVERIFY returns at once, and
        // a std::thread still joinable when destroyed calls std::terminate.
        const bool waited = testsupport::sessionsWaitForLock(*session);
        first->exec(QStringLiteral("commit"));
        other.join();
        QVERIFY(waited);
        // Counts the entrances whose adres_rank equals a rank computed again over city, street,
        // house, block and entrance; "is not distinct from" lets a null match a null, and equality
        // with the total means every row matched.
        QCOMPARE(session
                     ->exec(QStringLiteral(
                         "select count(*) from korvel.podezd p join (select p2.id_podezd, rank() over (order "
                         "by g.city, s.street, p2.n_dom, p2.korpus, p2.n_podezda) as r from korvel.podezd p2 "
                         "left join korvel.street s using (id_street) left join korvel.gorod g using "
                         "(id_gorod)) x using (id_podezd) where p.adres_rank is not distinct from x.r"))
                     .scalar()
                     .toInt(),
                 session->exec(QStringLiteral("select count(*) from korvel.podezd")).scalar().toInt());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestListOrder)
#include "test_list_order.moc"
