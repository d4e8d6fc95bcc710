// The database schema: refusals of duplicates and of deleting rows in use, computed columns, keys.
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "setup/schema_installer.h"
#include "tests/support/test_database.h"

#include <QtTest>

using namespace testsupport::literals;

namespace {

// The message with which the installer refuses to bring the register up to date; empty when it
// did not refuse.
QString upgradeRefusal(db::Session& s) {
    // Any db::Error thrown by the upgrade becomes its message, and any other exception passes
    // through. On success the list of applied scripts is dropped and a null QString comes back, so
    // callers test the result with contains() or for emptiness.
    try {
        setup::SchemaInstaller(s).upgrade();
    } catch (const db::Error& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// initTestCase builds one shared register. rules, addressTexts, addressTextsFromOneFunctionEach,
// viewColumns and the last check of upgradeKeepsData read it through m_s and m_ids. Each upgrade
// test builds its own TestDatabase, drops the korvel schema and installs it up to a chosen
// version, so the shared register is never upgraded.
class TestSchema : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Reset before m_db in cleanupTestCase, so the session is closed before its database goes
    // away.
    std::unique_ptr<db::Session> m_s;
    // addressTexts also reads the street, tariff and benefit from here with operator[] to attach
    // its own rows to the shared register.
    db::Params m_ids; // keys of the rows below, bound by name in the statements under test

    // Two cities; in the first a street with a house with one entrance, a subscriber with a
    // payment, another with a request; a second entrance with only a request; a maker with
    // only an equipment type; a tariff and a benefit in use and a tariff nobody uses.
    void buildRegister() {
        // Rows are made parents first (city, street, maker, entrance, subscriber, then payment and
        // request), because each later row takes the key of an earlier one.
        testsupport::Fixture fx(*m_s);
        const int city = fx.city("ГОРОД А");
        fx.city("ГОРОД Б");
        const int street = fx.street(city, "УЛИЦА А");
        const int firm = fx.firm("ЭЛТИС");
        const int equipmentOnlyFirm = fx.firm("VIZIT");
        // Raw SQL gives this maker an equipment type and nothing else. Deleting it is then refused
        // only by the equipment reference, and the same type string is what the "same equipment
        // type of a maker" row repeats.
        m_s->exec("insert into korvel.oborudovanie(id_firmi, tip) values (:f, 'БВД-310')",
                  {{"f", equipmentOnlyFirm}});
        // This entrance (house 1, entrance 1, no letter or block, with a maker) is the row every
        // "second entrance" rule tries to repeat in some other spelling.
        const int entrance = fx.entrance(street, 1, 1, QString(), QString(), firm);
        // No subscriber lives behind this entrance. Its delete is refused only by the request made
        // further down, which is what the "entrance with requests" row checks.
        const int requestOnlyEntrance = fx.entrance(street, 2, 1);
        const int tariff = fx.tariff(300_rub, "ОСНОВНОЙ");
        // No subscriber is given this tariff, so deleting it must be accepted while deleting the
        // other tariff is refused.
        const int unusedTariff = fx.tariff(500_rub, "СТАРЫЙ");
        const int benefit = fx.benefit(20, "ПЕНСИОНЕР");
        testsupport::Fixture::Subscriber s;
        s.entrance = entrance;
        s.tariff = tariff;
        s.benefit = benefit;
        s.apartment = 1;
        // Apartment 1 of the entrance. The duplicate-apartment rules repeat it, and its account
        // number is the one "typed account number already taken" reuses.
        const qint64 payer = fx.subscriber(s);
        fx.payment(payer, QDate::currentDate(), 300_rub);
        // The same Subscriber value is reused, so the caller shares entrance, tariff and benefit
        // with the payer and differs only in the apartment.
        s.apartment = 2;
        const qint64 caller = fx.subscriber(s);
        const int employee = fx.employee("ПЕТРОВ П.П.");
        // One request ties together the caller, the entrance and the employee, so deleting any of
        // those three meets a request reference. The payer has no request, so its delete is
        // refused by its payment alone.
        fx.request(entrance, caller, employee);
        // A request with only an entrance, so requestOnlyEntrance has exactly one reference.
        fx.request(requestOnlyEntrance);
        // Stored only so the "same password" and "bank file imported twice" rows have a value to
        // repeat.
        m_s->exec("insert into korvel.parol(parol) values ('1234')");
        m_s->exec("insert into korvel.reestr(n_reestra) values ('10_2026.txt')");
        // Each statement takes the keys it names.
        m_ids = db::Params().optional(QVariantMap{{"city", city},
                                                  {"street", street},
                                                  {"firm", firm},
                                                  {"eqfirm", equipmentOnlyFirm},
                                                  {"podezd", entrance},
                                                  {"reqpodezd", requestOnlyEntrance},
                                                  {"tarif", tariff},
                                                  {"oldtarif", unusedTariff},
                                                  {"lgota", benefit},
                                                  {"payer", payer},
                                                  {"caller", caller},
                                                  {"emp", employee}});
    }

    int count(const QString& table) {
        return int(m_s->exec("select count(*) from korvel." + table).scalar().toLongLong());
    }

private slots:
    // Runs once before the first test slot, so every slot that uses m_s sees the register already
    // built.
    void initTestCase() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_s = m_db->connect();
        buildRegister();
    }
    void cleanupTestCase() {
        m_s.reset();
        m_db.reset();
    }

    // Each row is a statement run against the shared register, together with the SQLSTATE it must
    // fail with. The rows expect 23505 (unique violation), 23503 (foreign key violation) or 23514
    // (check violation).
    void rules_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sqlState"); // empty: accepted
        // The statements carry Cyrillic text and are read as UTF-8. The state codes are plain
        // ASCII and are read as Latin-1.
        auto row = [](const char* name, const char* sql, const char* state) {
            QTest::newRow(name) << QString::fromUtf8(sql) << QString::fromLatin1(state);
        };
        // Duplicates.
        row("second city of a name", "insert into korvel.gorod(city) values ('ГОРОД А')", "23505");
        row("second street of a name in a city",
            "insert into korvel.street(id_gorod, street) values (:city, 'УЛИЦА А')", "23505");
        // The city key comes from a subselect, so no bound parameter is needed. Acceptance shows
        // the street name is unique only within one city.
        row("same street in another city",
            "insert into korvel.street(id_gorod, street) select id_gorod, 'УЛИЦА А' from korvel.gorod where "
            "city = 'ГОРОД Б'",
            "");
        row("second entrance, no letter, no block",
            "insert into korvel.podezd(id_street, n_dom, n_podezda) values (:street, 1, 1)", "23505");
        // Together with the rows that follow, this shows that NULL, empty, "-" and blank-only
        // blocks all count as the same "no block" in the entrance key.
        row("second entrance, empty letter and block",
            "insert into korvel.podezd(id_street, n_dom, litera_doma, korpus, n_podezda) values (:street, 1, "
            "'', '', 1)",
            "23505");
        row("second entrance, block \"-\" where there is none",
            "insert into korvel.podezd(id_street, n_dom, korpus, n_podezda) values (:street, 1, '-', 1)",
            "23505");
        row("second entrance, blank block",
            "insert into korvel.podezd(id_street, n_dom, korpus, n_podezda) "
            "values (:street, 1, '  ', 1)",
            "23505");
        row("second entrance, block a tab",
            "insert into korvel.podezd(id_street, n_dom, korpus, n_podezda) values (:street, 1, E'\\t', 1)",
            "23505");
        // chr(160) is the no-break space, so whitespace outside plain blanks and tabs must also
        // fold to "no block".
        row("second entrance, block a no-break space and a blank",
            "insert into korvel.podezd(id_street, n_dom, korpus, n_podezda) "
            "values (:street, 1, chr(160) || ' ', 1)",
            "23505");
        // Both rows sit in one insert on house 3, which has no earlier rows, so the refusal can
        // only come from the two rows matching each other: the letter is compared without regard
        // to case.
        row("house letter in small and capital letters",
            "insert into korvel.podezd(id_street, n_dom, litera_doma, n_podezda) "
            "values (:street, 3, 'б', 1), (:street, 3, 'Б', 1)",
            "23505");
        // The C++ "\\t" reaches the server as \t, which the E'' string turns into a tab, so the
        // second letter is "Б" wrapped in a blank and a tab.
        row("house letter with blanks around it",
            "insert into korvel.podezd(id_street, n_dom, litera_doma, n_podezda) "
            "values (:street, 3, 'Б', 1), (:street, 3, E' Б\\t', 1)",
            "23505");
        row("building in small and capital letters",
            "insert into korvel.podezd(id_street, n_dom, korpus, n_podezda) "
            "values (:street, 3, 'А', 1), (:street, 3, 'а', 1)",
            "23505");
        // A trailing blank and no-break space after "2" must not make a second building.
        row("building with a trailing blank",
            "insert into korvel.podezd(id_street, n_dom, korpus, n_podezda) "
            "values (:street, 3, '2', 1), (:street, 3, '2 ' || chr(160), 1)",
            "23505");
        // Accepted: "2" and "2А" stay distinct after case and blank folding.
        row("another building is another entrance",
            "insert into korvel.podezd(id_street, n_dom, korpus, n_podezda) "
            "values (:street, 3, '2', 1), (:street, 3, '2А', 1)",
            "");
        // House 1, entrance 1 already exists without a block, so giving a block of "2" makes a
        // different key.
        row("entrance of a house with a block is another entrance",
            "insert into korvel.podezd(id_street, n_dom, korpus, n_podezda) values (:street, 1, '2', 1)", "");
        row("house with a letter is another house",
            "insert into korvel.podezd(id_street, n_dom, litera_doma, n_podezda) values (:street, 1, 'А', 1)",
            "");
        // Apartment 1 of :podezd is the payer's.
        row("second subscriber in an apartment",
            "insert into korvel.abonenti(id_podezd, n_kvartiri) values (:podezd, 1)", "23505");
        row("second subscriber in an apartment, empty letter",
            "insert into korvel.abonenti(id_podezd, n_kvartiri, n_kvartiri_liter) values (:podezd, 1, '')",
            "23505");
        row("apartment with a letter is another apartment",
            "insert into korvel.abonenti(id_podezd, n_kvartiri, n_kvartiri_liter) values (:podezd, 1, 'А')",
            "");
        // Apartment 99 is free, so only the explicit account number (the payer's) can clash.
        row("typed account number already taken",
            "insert into korvel.abonenti(id_abonenta, id_podezd, n_kvartiri) values (:payer, :podezd, 99)",
            "23505");
        row("same tariff", "insert into korvel.tarifi(znachenie, opisanie) values (300, 'ОСНОВНОЙ')",
            "23505");
        // Accepted, so a tariff's uniqueness covers value and description together, not the value
        // alone.
        row("same tariff value, other description",
            "insert into korvel.tarifi(znachenie, opisanie) values (300, 'ЛЬГОТНЫЙ')", "");
        row("same benefit", "insert into korvel.lgota(znachl, opisanie) values (20, 'ПЕНСИОНЕР')", "23505");
        row("same maker", "insert into korvel.firma(name) values ('ЭЛТИС')", "23505");
        row("same equipment type of a maker",
            "insert into korvel.oborudovanie(id_firmi, tip) values (:eqfirm, 'БВД-310')", "23505");
        // The name is already held by the fixture's employee. The row is refused even though it
        // states its own status.
        row("same employee", "insert into korvel.sotrudnik(fio_sot, status) values ('ПЕТРОВ П.П.', 'Уволен')",
            "23505");
        row("same password", "insert into korvel.parol(parol) values ('1234')", "23505");
        row("bank file imported twice", "insert into korvel.reestr(n_reestra) values ('10_2026.txt')",
            "23505");
        // Deleting rows in use.
        row("city with streets", "delete from korvel.gorod where id_gorod = :city", "23503");
        row("street with entrances", "delete from korvel.street where id_street = :street", "23503");
        row("tariff in use", "delete from korvel.tarifi where id_tarifa = :tarif", "23503");
        row("tariff nobody uses", "delete from korvel.tarifi where id_tarifa = :oldtarif", "");
        row("benefit in use", "delete from korvel.lgota where id_lgoti = :lgota", "23503");
        // :eqfirm has equipment but no entrance, and :firm has an entrance but no equipment, so
        // each refusal comes from one reference only.
        row("maker with equipment types", "delete from korvel.firma where id_firmi = :eqfirm", "23503");
        row("maker with entrances", "delete from korvel.firma where id_firmi = :firm", "23503");
        row("entrance with subscribers", "delete from korvel.podezd where id_podezd = :podezd", "23503");
        row("entrance with requests", "delete from korvel.podezd where id_podezd = :reqpodezd", "23503");
        row("subscriber with payments", "delete from korvel.abonenti where id_abonenta = :payer", "23503");
        row("subscriber with requests", "delete from korvel.abonenti where id_abonenta = :caller", "23503");
        row("employee with requests", "delete from korvel.sotrudnik where id_sotrudnika = :emp", "23503");
        // A benefit is a discount of 0 to 100 %.
        row("benefit over 100 %", "insert into korvel.lgota(znachl, opisanie) values (150, 'СВЕРХ')",
            "23514");
        row("benefit below 0 %", "insert into korvel.lgota(znachl, opisanie) values (-1, 'НАЦЕНКА')",
            "23514");
        // The range is checked on update as well as on insert.
        row("benefit raised over 100 %", "update korvel.lgota set znachl = 101 where id_lgoti = :lgota",
            "23514");
        // Accepted: both bounds, 0 and 100, are inside the range.
        row("benefit of 100 %", "insert into korvel.lgota(znachl, opisanie) values (100, 'БЕСПЛАТНО')", "");
        row("benefit of 0 %", "insert into korvel.lgota(znachl, opisanie) values (0, 'НЕТ')", "");
        // Generated accounts start at 100000 (see accountNumbers), so id 1 belongs to no
        // subscriber in the shared register.
        row("payment of no subscriber",
            "insert into korvel.oplata(id_abonenta, data_platega, summa_platega) values (1, current_date, 1)",
            "23503");
    }
    // A refusal must carry exactly the expected state. An accepted statement leaves got empty,
    // which fails any row that expected a refusal, and a refusal fails any row that expected an
    // empty state.
    void rules() {
        QFETCH(QString, sql);
        QFETCH(QString, sqlState);
        db::Transaction tx(*m_s); // rolled back: every row starts from the same register
        QString got;
        // The statement runs inside the transaction opened above, so a row that succeeds also
        // leaves nothing behind for the next row.
        try {
            m_s->exec(sql, m_ids);
        } catch (const db::Error& e) {
            got = e.sqlState();
            // The benefits window tells this refusal by the constraint's name.
            if (e.isCheckViolation())
                QCOMPARE(e.constraintName(), QStringLiteral("lgota_znachl_range"));
        }
        QCOMPARE(got, sqlState);
    }

    // The upgrade that defines the charge quantities once keeps the debt the debtors list
    // showed for every subscriber (a disconnected one with a part month too, a paid-ahead one, one
    // without a benefit row) and drops the disconnection scratch table with whatever it held.
    void chargeUpgradeKeepsDebts() {
        // A private database, so the old-version schema and its rows never touch the shared
        // register.
        testsupport::TestDatabase old;
        auto s = old.connect();
        s->exec("drop schema korvel cascade");
        // Installs scripts only up to version 3, so the register has the layout that
        // 004_charge.sql starts from.
        setup::SchemaInstaller(*s).upgrade(3);
        testsupport::Fixture fx(*s);
        // A place charging 154.32 a month. With a start seven months back and a disconnection
        // eleven days old plus four earlier days, the debt includes a part month.
        const auto place = fx.place(154.32_rub);
        testsupport::Fixture::Subscriber sub = testsupport::Fixture::subscriberIn(place);
        sub.benefit = fx.benefit(20);
        sub.chargeStart = QDate::currentDate().addMonths(-7);
        sub.summa = 250.5_rub;
        sub.dolg = 12.34_rub;
        sub.disconnected = true;
        sub.disconnectedOn = QDate::currentDate().addDays(-11);
        sub.earlierDisconnectedDays = 4;
        fx.subscriber(sub);
        // The second subscriber is connected, has a large summa and keeps the same benefit and
        // start.
        sub.apartment = 2;
        sub.disconnected = false;
        sub.disconnectedOn = QDate();
        sub.summa = 5000_rub;
        fx.subscriber(sub);
        sub.apartment = 3;
        // The fixture call runs while the parameters are built. The third subscriber is created
        // with the benefit, then has it cleared, giving a subscriber without a benefit row.
        s->exec("update korvel.abonenti set id_lgoti = null where id_abonenta = :a",
                {{"a", fx.subscriber(sub)}});
        // One row per subscriber in the old scratch table, so the upgrade must drop a table that
        // still holds data.
        s->exec("insert into korvel.otkl select id_abonenta, 0 from korvel.abonenti");
        // One text per register, "id:debt" per subscriber in id order, with a NULL debt shown as
        // "-". Comparing the two texts before and after the upgrade compares every subscriber's
        // debt at once.
        const QString debts = QStringLiteral(
            "select string_agg(id_abonenta || ':' || coalesce(xxx::text, '-'), ',' order by id_abonenta) "
            "from korvel.d_dolg1");
        const QString before = s->exec(debts).scalar().toString();
        // Three colons mean all three subscribers appear in the view before the upgrade.
        QCOMPARE(before.count(QLatin1Char(':')), 3);

        // upgrade() returns the applied script names, and the first one after version 3 must be
        // the charge script.
        QCOMPARE(setup::SchemaInstaller(*s).upgrade().value(0), QStringLiteral("004_charge.sql"));
        QCOMPARE(s->exec(debts).scalar().toString(), before);
        // to_regclass gives NULL when no relation of that name exists, so this proves the scratch
        // table was dropped.
        QVERIFY(s->exec("select to_regclass('korvel.otkl') is null").scalar().toBool());
    }

    // An archive the month close made before archives were indexed on the account is indexed by
    // the upgrade, so that a statement does not read it whole.
    void archivesIndexedOnUpgrade() {
        testsupport::TestDatabase old;
        auto s = old.connect();
        s->exec("drop schema korvel cascade");
        // Version 15 predates indexing archives on the account, so the archive made below starts
        // without that index.
        setup::SchemaInstaller(*s).upgrade(15);
        s->exec("select korvel.create_payment_archive('5_2026')");
        // Listing the archive in spisarh is what lets the later upgrade find it.
        s->exec("insert into korvel.spisarh (imy) values ('5_2026')");
        // Counts single-column indexes on the archive whose first and only key is id_abonenta.
        const QString indexed = QStringLiteral(
            "select count(*) from pg_index i where i.indrelid = 'korvel.oplata5_2026'::regclass "
            "and i.indkey[0] = (select attnum from pg_attribute where attrelid = i.indrelid "
            "and attname = 'id_abonenta') and i.indnatts = 1");
        QCOMPARE(s->exec(indexed).scalar().toInt(), 0);
        setup::SchemaInstaller(*s).upgrade();
        QCOMPARE(s->exec(indexed).scalar().toInt(), 1);
        // A second upgrade finds nothing left to apply and returns an empty list.
        QCOMPARE(setup::SchemaInstaller(*s).upgrade(), QStringList());
    }

    // The upgrade to one stored form of "no building" turns every NULL and empty building into
    // "-"; where that would make two entrances one, it refuses with their list and changes nothing.
    void buildingUpgrade_data() {
        QTest::addColumn<bool>("clash");
        QTest::newRow("distinct entrances") << false;
        QTest::newRow("one entrance stored twice") << true;
    }
    void buildingUpgrade() {
        QFETCH(bool, clash);
        testsupport::TestDatabase old;
        auto s = old.connect();
        s->exec("drop schema korvel cascade");
        // Version 11 still allows several stored forms of "no building".
        setup::SchemaInstaller(*s).upgrade(11);
        testsupport::Fixture fx(*s);
        const int street = fx.street(fx.city("ГОРОД"), "УЛИЦА");
        const QString insert =
            "insert into korvel.podezd(id_street, n_dom, korpus, n_podezda) values (:s, :d, :k, :p)";
        // A QVariant built from the QString metatype with no value binds a typed NULL. The four
        // rows hold NULL, "", "-" and "А". With clash, the "-" row also takes entrance 1 and
        // becomes the same entrance as the NULL row once both read "-".
        s->exec(insert, {{"s", street}, {"d", 1}, {"k", QVariant(QMetaType::fromType<QString>())}, {"p", 1}});
        s->exec(insert, {{"s", street}, {"d", 1}, {"k", ""}, {"p", 2}});
        s->exec(insert, {{"s", street}, {"d", 1}, {"k", "-"}, {"p", clash ? 1 : 3}});
        s->exec(insert, {{"s", street}, {"d", 2}, {"k", "А"}, {"p", 1}});
        const QString forms = "select string_agg(coalesce(korpus, 'NULL'), ',' order by id_podezd) "
                              "from korvel.podezd";
        if (clash) {
            const QString refusal = upgradeRefusal(*s);
            // The refusal must name the shared address and list the clashing rows.
            QVERIFY2(refusal.contains("ГОРОД, ул. УЛИЦА, д. 1, подъезд 1: подъезды 1, 3"),
                     qPrintable(refusal));
            // Nothing was converted: coalesce shows the NULL, and the empty block appears as
            // nothing between two commas.
            QCOMPARE(s->exec(forms).scalar().toString(), QStringLiteral("NULL,,-,А"));
            // The failed upgrade did not record version 12.
            QVERIFY(setup::SchemaInstaller(*s).currentVersion() < 12);
            return;
        }
        QVERIFY(setup::SchemaInstaller(*s).upgrade().contains("012_one_building_form.sql"));
        // The three "no building" forms all became "-", and the real building "А" is untouched.
        QCOMPARE(s->exec(forms).scalar().toString(), QStringLiteral("-,-,-,А"));
    }

    // "No building" has one stored form, "-", whatever writes the row and however it says none.
    void noBuildingStoredAsDash() {
        // A fresh database is already at the current version.
        testsupport::TestDatabase fresh;
        auto s = fresh.connect();
        testsupport::Fixture fx(*s);
        const int street = fx.street(fx.city("ГОРОД"), "УЛИЦА");
        // Six spellings of the block: NULL, empty, tab, no-break space, "-" padded with blanks,
        // and the real "2". Entrance 7 below omits the column entirely.
        s->exec(
            "insert into korvel.podezd(id_street, n_dom, korpus, n_podezda) values (:s, 1, null, 1), "
            "(:s, 1, '', 2), (:s, 1, E'\\t', 3), (:s, 1, chr(160), 4), (:s, 1, ' - ', 5), (:s, 1, '2', 6)",
            {{"s", street}});
        s->exec("insert into korvel.podezd(id_street, n_dom, n_podezda) values (:s, 1, 7)", {{"s", street}});
        const QString forms = "select string_agg(korpus, ',' order by n_podezda) from korvel.podezd";
        QCOMPARE(s->exec(forms).scalar().toString(), QStringLiteral("-,-,-,-,-,2,-"));
        // Setting the block to NULL by update is also stored as "-", so the rule holds on update
        // as well as on insert.
        s->exec("update korvel.podezd set korpus = null where n_podezda = 6");
        QCOMPARE(s->exec(forms).scalar().toString(), QStringLiteral("-,-,-,-,-,-,-"));
    }

    // The upgrade to one key for one staircase refuses, listing them, where two existing entrances
    // differ only in the case of their letter or building or in blanks; otherwise it brings every
    // "no building" to "-" and keeps the rest as stored.
    void staircaseKeyUpgrade_data() {
        QTest::addColumn<bool>("clash");
        QTest::newRow("distinct entrances") << false;
        QTest::newRow("one entrance typed twice") << true;
    }
    void staircaseKeyUpgrade() {
        QFETCH(bool, clash);
        testsupport::TestDatabase old;
        auto s = old.connect();
        s->exec("drop schema korvel cascade");
        // Version 18 is before 022_one_staircase_one_key.sql, so both spellings can still be
        // stored side by side.
        setup::SchemaInstaller(*s).upgrade(18);
        testsupport::Fixture fx(*s);
        const int street = fx.street(fx.city("ГОРОД"), "УЛИЦА");
        const QString insert = "insert into korvel.podezd(id_street, n_dom, litera_doma, korpus, n_podezda) "
                               "values (:s, :d, :l, :k, :p)";
        const QVariant none(QMetaType::fromType<QString>());
        s->exec(insert, {{"s", street}, {"d", 5}, {"l", "б"}, {"k", "а"}, {"p", 1}});
        // With clash, letter "Б " and block "А\t" differ from the first row's "б" and "а" only in
        // case and blanks. Without clash, the block "Б" makes a different staircase.
        s->exec(insert, {{"s", street}, {"d", 5}, {"l", "Б "}, {"k", clash ? "А\t" : "Б"}, {"p", 1}});
        // Both letter and block are NULL, to show which NULL the upgrade rewrites.
        s->exec(insert, {{"s", street}, {"d", 6}, {"l", none}, {"k", none}, {"p", 1}});
        const QString forms = "select string_agg(coalesce(litera_doma, 'NULL') || '/' || coalesce(korpus, "
                              "'NULL'), ',' order by id_podezd) from korvel.podezd";
        if (clash) {
            const QString refusal = upgradeRefusal(*s);
            QVERIFY2(refusal.contains("ГОРОД, ул. УЛИЦА, д. 5Б, корп. А, подъезд 1: подъезды 1, 2"),
                     qPrintable(refusal));
            // After the refusal, the tab, the trailing blank and both NULLs are still stored as
            // they were.
            QCOMPARE(s->exec(forms).scalar().toString(), QStringLiteral("б/а,Б /А\t,NULL/NULL"));
            QVERIFY(setup::SchemaInstaller(*s).currentVersion() < 22);
            return;
        }
        QVERIFY(setup::SchemaInstaller(*s).upgrade().contains("022_one_staircase_one_key.sql"));
        // Only the NULL block became "-". The letter keeps its trailing blank, and the NULL letter
        // stays NULL.
        QCOMPARE(s->exec(forms).scalar().toString(), QStringLiteral("б/а,Б /Б,NULL/-"));
    }

    // Account numbers have six digits, and a typed number never collides with a later one.
    void accountNumbers() {
        // A fresh database, so the sequence of generated numbers starts from its first value.
        testsupport::TestDatabase fresh;
        auto s = fresh.connect();
        testsupport::Fixture fx(*s);
        const auto place = fx.place();
        testsupport::Fixture::Subscriber sub = testsupport::Fixture::subscriberIn(place);
        sub.apartment = 1;
        // The first generated account is 100000.
        QCOMPARE(fx.subscriber(sub), qint64(100000));
        sub.apartment = 2;
        sub.account = 100001;
        // A typed 100001 is kept as typed.
        QCOMPARE(fx.subscriber(sub), qint64(100001));
        sub.apartment = 3;
        sub.account = 0;
        // With account set back to 0 a number is generated, and it skips the typed 100001 to give
        // 100002.
        QCOMPARE(fx.subscriber(sub), qint64(100002));
        sub.apartment = 4;
        sub.account = 42;
        // A typed number below the generated range is kept as is.
        QCOMPARE(fx.subscriber(sub), qint64(42));
    }

    // Each row gives house and apartment with their letters and the texts expected in
    // n_dom_s_literoy and nlk. For example, house 5 with letter "Б" gives "5Б".
    void addressTexts_data() {
        QTest::addColumn<int>("house");
        QTest::addColumn<QString>("houseLetter");
        QTest::addColumn<int>("apartment");
        QTest::addColumn<QString>("apartmentLetter");
        QTest::addColumn<QString>("house_s_literoy");
        QTest::addColumn<QString>("nlk");
        QTest::newRow("letters") << 5 << QString::fromUtf8("Б") << 12 << QString::fromUtf8("А")
                                 << QString::fromUtf8("5Б") << QString::fromUtf8("12А");
        // A null QString here and "" in the next row check that a missing letter and an empty one
        // both give the bare number.
        QTest::newRow("no letters") << 15 << QString() << 7 << QString() << "15"
                                    << "7";
        QTest::newRow("empty letters") << 25 << "" << 8 << ""
                                       << "25"
                                       << "8";
    }
    // Runs on the shared register without a transaction, so its entrances stay. Each row uses its
    // own house number (5, 15 or 25), so the rows do not collide with each other or with
    // buildRegister's houses.
    void addressTexts() {
        QFETCH(int, house);
        QFETCH(QString, houseLetter);
        QFETCH(int, apartment);
        QFETCH(QString, apartmentLetter);
        QFETCH(QString, house_s_literoy);
        QFETCH(QString, nlk);
        testsupport::Fixture fx(*m_s);
        const int entrance = fx.entrance(m_ids["street"].toInt(), house, 1, houseLetter);
        testsupport::Fixture::Subscriber s;
        s.entrance = entrance;
        s.apartment = apartment;
        s.apartmentLetter = apartmentLetter;
        s.tariff = m_ids["tarif"].toInt();
        s.benefit = m_ids["lgota"].toInt();
        const qint64 account = fx.subscriber(s);
        // One payment and one request, so d_oplata and d_zayavka each have exactly one row for the
        // new account.
        fx.payment(account, QDate::currentDate(), 10_rub);
        fx.request(entrance, account);
        db::Params key;
        key.optional("a", account).optional("p", entrance);
        // Every view must show the same two texts, so a view that builds them differently fails
        // here.
        for (const char* view : {"d_abonenta", "d_abonenta1", "d_dolg1", "d_oplata", "d_zayavka"}) {
            const db::Result r =
                m_s->exec(QStringLiteral("select n_dom_s_literoy, nlk from korvel.%1 where id_abonenta = :a")
                              .arg(QLatin1String(view)),
                          key);
            QCOMPARE(r.rowCount(), 1);
            QCOMPARE(r.text(0, 0), house_s_literoy);
            QCOMPARE(r.text(0, 1), nlk);
        }
        QCOMPARE(m_s->exec("select n_dom_s_literoy from korvel.d_podezda where id_podezd = :p", key)
                     .scalar()
                     .toString(),
                 house_s_literoy);
    }

    // Every view shows a house and an apartment through the one function of each.
    void addressTextsFromOneFunctionEach() {
        // Pairs every korvel view column named n_dom_s_literoy or nlk with the SQL text of its
        // view.
        const db::Result r = m_s->exec(
            "select c.table_name, c.column_name, v.view_definition from information_schema.columns c"
            " join information_schema.views v on v.table_schema = c.table_schema and v.table_name = "
            "c.table_name"
            " where c.table_schema = 'korvel' and c.column_name in ('n_dom_s_literoy', 'nlk')");
        // At least ten matches, so an empty result cannot pass the loop vacuously.
        QVERIFY(r.rowCount() >= 10);
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString definition = r.text(i, 2);
            // The view calls the function named like the column, for example korvel.nlk(.
            const bool direct = definition.contains("korvel." + r.text(i, 1) + "(");
            // Alternatively, the view reads the column from d_abonenta and concatenates nothing
            // itself.
            const bool throughView = definition.contains("d_abonenta") && !definition.contains("||");
            QVERIFY2(direct || throughView, qPrintable(r.text(i, 0) + " " + r.text(i, 1)));
        }
    }

    // A register made before this version keeps every row; a benefit it already holds outside
    // 0–100 % stays (to be corrected by hand) while new ones are refused.
    void upgradeKeepsData() {
        testsupport::TestDatabase old;
        auto s = old.connect();
        s->exec("drop schema korvel cascade");
        // Stops after the first script, so the rows below are written into the oldest layout.
        QCOMPARE(setup::SchemaInstaller(*s).upgrade(1), QStringList{"001_base.sql"});
        testsupport::Fixture fx(*s);
        const auto place = fx.place();
        testsupport::Fixture::Subscriber sub = testsupport::Fixture::subscriberIn(place);
        // A benefit of 150 is accepted at version 1, before any range check exists.
        sub.benefit = fx.benefit(150, "ОШИБОЧНАЯ");
        sub.earlierDisconnectedDays = 12;
        sub.summa = 250.5_rub;
        const qint64 account = fx.subscriber(sub);
        // A leap-day date must survive the dates upgrade.
        fx.payment(account, QDate(2024, 2, 29), 250.5_rub);

        QCOMPARE(setup::SchemaInstaller(*s).upgrade(2), QStringList{"002_dates_and_periods.sql"});
        QCOMPARE(setup::SchemaInstaller(*s).currentVersion(), 2);
        const db::Result r = s->exec(
            "select znachl, d_otkl, summa, n_dom_s_literoy from korvel.d_abonenta where id_abonenta = :a",
            {{"a", account}});
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(r.text(0, 0), QStringLiteral("150"));
        // d_otkl shows the 12 earlier disconnected days given to the subscriber.
        QCOMPARE(r.text(0, 1), QStringLiteral("12"));
        // The sum comes back with two decimals, as "250.50".
        QCOMPARE(r.text(0, 2), QStringLiteral("250.50"));
        QCOMPARE(r.text(0, 3), QStringLiteral("1"));
        QCOMPARE(s->exec("select count(*) from korvel.d_oplata").scalar().toLongLong(), 1);
        // After the upgrade a new out-of-range benefit is refused, though the old one of 150
        // remains.
        QVERIFY_THROWS_EXCEPTION(db::Error, fx.benefit(150, "НОВАЯ"));
        const QString validated =
            "select convalidated from pg_constraint where conname = 'lgota_znachl_range'";
        // In PostgreSQL, convalidated false means the constraint was not checked against existing
        // rows, which is how the stored 150 survives.
        QCOMPARE(s->exec(validated).scalar().toBool(), false);
        QCOMPARE(m_s->exec(validated).scalar().toBool(), true); // a clean register is checked whole
    }

    // Windows bind the views' columns by name and fail to open when one is missing.
    void viewColumns_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("columns");
        // d_abonenta and d_abonenta1 must both offer this full list.
        const char* abonenta =
            "id_abonenta id_podezd otkl fio city street n_dom litera_doma n_podezda n_kvartiri n_phone "
            "znachenie znachl data_zakld prichina summa data_otkl dni_otkl d_otkl korpus dolg summa2 "
            "mesrab id_tarifa id_gorod n_kvartiri_liter e_mail n_dom_s_literoy nlk";
        QTest::newRow("d_abonenta") << "d_abonenta" << abonenta;
        QTest::newRow("d_abonenta1") << "d_abonenta1" << abonenta;
        QTest::newRow("d_podezda")
            << "d_podezda"
            << "id_podezd id_street city street n_dom litera_doma korpus n_podezda data_montaga "
               "data_nachisl parol data_nachis name n_dom_s_literoy";
        QTest::newRow("d_oplata")
            << "d_oplata"
            << "oplata_id id_abonenta data_platega summa_platega prizn fio otkl dolg summa2 n_kvartiri "
               "n_kvartiri_liter nlk id_podezd n_podezda n_dom litera_doma n_dom_s_literoy korpus "
               "id_street street city";
        QTest::newRow("d_dolg1")
            << "d_dolg1"
            << "id_abonenta xxx id_podezd otkl fio city street n_dom litera_doma korpus n_podezda "
               "n_kvartiri n_kvartiri_liter nlk n_dom_s_literoy n_phone e_mail znachenie znachl "
               "data_zakld prichina summa summa2 dolg mesrab";
        QTest::newRow("d_zayavka")
            << "d_zayavka"
            << "id_zayavki data_vvoda id_abonenta text_zayavki status data_vipolneniya chto_sdelsno "
               "id_sotrudnika fio_sot fio n_kvartiri n_kvartiri_liter nlk id_podezd n_podezda n_dom "
               "litera_doma n_dom_s_literoy korpus street city";
    }
    // limit 0 returns no rows but still carries the column names. Only the listed columns are
    // required, so extra columns in a view still pass.
    void viewColumns() {
        QFETCH(QString, view);
        QFETCH(QString, columns);
        const db::Result r = m_s->exec(QStringLiteral("select * from korvel.%1 limit 0").arg(view));
        for (const QString& c : columns.split(QLatin1Char(' ')))
            QVERIFY2(r.columnIndex(c) >= 0, qPrintable(view + QStringLiteral(" lacks ") + c));
    }
};

// Builds main() without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
