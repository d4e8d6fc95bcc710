// The overview's figures against plain sums over a generated register whose payments lie in the
// register and in archives of several months.
#include "accountbook/core/overview_figures.h"
#include "billing/clock.h"
#include "payments/core/payment_archiver.h"
#include "platform/db/session.h"
#include "setup/operator_role.h"
#include "tariffs/core/tariff_change.h"
#include "tests/support/korvelctl_run.h"
#include "tests/support/test_database.h"
#include "tools/sample_register/synthetic_register.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QtTest>

using money::Money;
using namespace testsupport::literals;

namespace {

const QDate kToday(2026, 3, 15);
const QDate kSince(2024, 4, 1); // the first of the 24 months up to March 2026

// The payments of every table, written out by hand: the register and the archives made below.
const QString kAllPayments = QStringLiteral(
    "(select * from korvel.oplata union all select * from korvel.oplata6_2023 "
    "union all select * from korvel.oplata1_2025 union all select * from korvel.oplata9_2025)");

const QString kCityOfPayer = QStringLiteral(
    "(select s.id_gorod from korvel.abonenti a join korvel.podezd p on p.id_podezd = a.id_podezd "
    "join korvel.street s on s.id_street = p.id_street where a.id_abonenta = o.id_abonenta)");

} // namespace

class TestOverviewFigures : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<billing::Clock::Pin> m_pin;
    int m_city = 0; // a city with subscribers

    // Archives the payments dated before the day as the archiving of that day would have found
    // them: the later ones are kept aside and come back to the register afterwards.
    void archiveBefore(const QDate& day) {
        m_session->exec(QStringLiteral("create temporary table later as select * from korvel.oplata "
                                       "where data_platega >= :d"),
                        {{QStringLiteral("d"), day}});
        m_session->exec(QStringLiteral("delete from korvel.oplata where data_platega >= :d"),
                        {{QStringLiteral("d"), day}});
        payments::PaymentArchiver(*m_session).archive(day);
        m_session->exec(QStringLiteral("insert into korvel.oplata select * from later"));
        m_session->exec(QStringLiteral("drop table later"));
    }

    QVariant cityParam(bool byCity) const { return byCity ? QVariant(m_city) : QVariant(); }

private slots:
    void initTestCase() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_session = m_db->connect();
        billing::Clock::pinServerDate(*m_session, kToday);
        m_pin = std::make_unique<billing::Clock::Pin>(kToday);
        sample::SyntheticRegister::Options options;
        options.subscribers = 400;
        options.today = kToday;
        sample::SyntheticRegister(*m_session).fill(options);
        // Payments of every place and of a deleted payer's account, some older than the window.
        m_session->exec(QStringLiteral(
            "insert into korvel.oplata (id_abonenta, data_platega, summa_platega, prizn) "
            "select id_abonenta, date '2023-03-01' + (id_abonenta % 1100)::integer, 100 + id_abonenta % 7, "
            "(array['Офис', 'банк', 'Почта', '', null])[1 + id_abonenta % 5] from korvel.abonenti"));
        archiveBefore(QDate(2023, 6, 1));
        archiveBefore(QDate(2025, 1, 10));
        archiveBefore(QDate(2025, 9, 5));
        // A list entry that is no archive of ours and one whose table is gone are passed over.
        m_session->exec(QStringLiteral("insert into korvel.spisarh (imy) values ('1_2026''x'), ('12_2025')"));
        m_city = m_session
                     ->exec(QStringLiteral("select s.id_gorod from korvel.abonenti a join korvel.podezd p "
                                           "using (id_podezd) join korvel.street s using (id_street) "
                                           "group by 1 order by count(*) desc limit 1"))
                     .scalar()
                     .toInt();
        QVERIFY(m_city > 0);
    }
    void cleanupTestCase() {
        m_pin.reset();
        m_session.reset();
        m_db.reset();
    }

    void figuresEqualPlainSums_data() {
        QTest::addColumn<bool>("byCity");
        QTest::newRow("whole register") << false;
        QTest::newRow("one city") << true;
    }

    void figuresEqualPlainSums() {
        QFETCH(bool, byCity);
        const accountbook::OverviewFigures f =
            accountbook::readOverview(*m_session, byCity ? std::optional<int>(m_city) : std::nullopt);
        QCOMPARE(f.months.size(), 24);
        QCOMPARE(f.months.first(), kSince);
        QCOMPARE(f.months.last(), QDate(2026, 3, 1));

        // Payments by month and place, a place spelt in two cases ("Банк", "банк") being one.
        const db::Result paid = m_session->exec(
            QStringLiteral(
                "select date_trunc('month', o.data_platega)::date, lower(coalesce(nullif(btrim(o.prizn), "
                "''), "
                "'не указано')), sum(o.summa_platega) from %1 o where o.data_platega >= :since and "
                "o.data_platega < :until and (cast(:city as integer) is null or %2 = cast(:city as integer)) "
                "group by 1, 2")
                .arg(kAllPayments, kCityOfPayer),
            {{QStringLiteral("since"), kSince},
             {QStringLiteral("until"), QDate(2026, 4, 1)},
             {QStringLiteral("city"), cityParam(byCity)}});
        QVERIFY(paid.rowCount() > 24);
        Money expectedTotal, total;
        for (int r = 0; r < paid.rowCount(); ++r) {
            const int month = int(f.months.indexOf(paid.value(r, 0).toDate()));
            int place = -1;
            for (int p = 0; p < f.places.size(); ++p)
                if (f.places[p].toLower() == paid.text(r, 1))
                    place = p;
            QVERIFY2(month >= 0 && place >= 0, qPrintable(paid.text(r, 1)));
            QCOMPARE(f.paid[place][month], *paid.money(r, 2));
            expectedTotal += *paid.money(r, 2);
        }
        for (const Money& m : f.paidByMonth)
            total += m;
        QCOMPARE(total, expectedTotal);

        // Debts by city and street, with the debt spelt out as the register defines it.
        const QString debt =
            QStringLiteral("round(((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg, 2)");
        const QString debtors = QStringLiteral("from korvel.d_abonenta where %1 > 0 and (cast(:city as "
                                               "integer) is null or id_gorod = cast(:city as integer))")
                                    .arg(debt);
        const db::Result byCityRows = m_session->exec(
            QStringLiteral("select city, sum(%1), count(*) %2 group by city").arg(debt, debtors),
            {{QStringLiteral("city"), cityParam(byCity)}});
        QCOMPARE(f.debtByCity.size(), byCityRows.rowCount());
        for (int r = 0; r < byCityRows.rowCount(); ++r) {
            const auto it = std::find_if(f.debtByCity.begin(), f.debtByCity.end(),
                                         [&](const auto& a) { return a.city == byCityRows.text(r, 0); });
            QVERIFY(it != f.debtByCity.end());
            QCOMPARE(it->debt, *byCityRows.money(r, 1));
            QCOMPARE(it->debtors, byCityRows.value(r, 2).toLongLong());
        }
        const db::Result byStreetRows = m_session->exec(
            QStringLiteral("select sum(%1), count(*), count(distinct (city, street)) %2").arg(debt, debtors),
            {{QStringLiteral("city"), cityParam(byCity)}});
        Money streets;
        qint64 streetDebtors = 0, owed = 0;
        for (const auto& a : f.debtByStreet) {
            streets += a.debt;
            streetDebtors += a.debtors;
        }
        for (const auto& o : f.debtorsByMonths)
            owed += o.debtors;
        QCOMPARE(streets, *byStreetRows.money(0, 0));
        QCOMPARE(streetDebtors, byStreetRows.value(0, 1).toLongLong());
        QCOMPARE(qint64(f.debtByStreet.size()), byStreetRows.value(0, 2).toLongLong());
        QCOMPARE(owed, byStreetRows.value(0, 1).toLongLong());
        QVERIFY(owed > 0);

        // The estimate of what was charged: over months reaching back to the earliest period's
        // start, the months add up to the charges of every current period as korvel.charge()
        // gives them.
        const int monthCount =
            m_session
                ->exec(
                    QStringLiteral("select ((extract(year from korvel.today()) - extract(year from "
                                   "min(data_zakld))) * 12 + extract(month from korvel.today()) - "
                                   "extract(month from min(data_zakld)))::integer + 1 from korvel.abonenti"))
                .scalar()
                .toInt();
        QVERIFY(monthCount > 24);
        const accountbook::OverviewFigures all = accountbook::readOverview(
            *m_session, byCity ? std::optional<int>(m_city) : std::nullopt, monthCount);
        const db::Result periods = m_session->exec(
            QStringLiteral(
                "select sum(c.debt - d.dolg + d.summa) from korvel.d_abonenta d cross join lateral "
                "korvel.charge(d, 1, false) c where (cast(:city as integer) is null or d.id_gorod = "
                "cast(:city as integer))"),
            {{QStringLiteral("city"), cityParam(byCity)}});
        Money estimated;
        for (const Money& m : all.chargedByMonth)
            estimated += m;
        QCOMPARE(estimated, *periods.money(0, 0));
        QVERIFY(!estimated.isZero());
        // The last 24 of them are the figures of the usual window.
        QCOMPARE(all.chargedByMonth.mid(monthCount - 24), f.chargedByMonth);
    }

    // The debts read from the subscribers' rows are the debts as the subscriber view gives them,
    // group by group: every city, every street and every bucket of months owed, subscribers
    // without a tariff and at a zero fee among them.
    void debtFiguresEqualTheSubscriberView_data() {
        QTest::addColumn<bool>("byCity");
        QTest::newRow("whole register") << false;
        QTest::newRow("one city") << true;
    }
    void debtFiguresEqualTheSubscriberView() {
        QFETCH(bool, byCity);
        db::Transaction scratch(*m_session);
        m_session->exec(QStringLiteral(
            "update korvel.abonenti set id_tarifa = null where id_abonenta in (select id_abonenta from "
            "korvel.abonenti order by id_abonenta limit 3)"));
        m_session->exec(
            QStringLiteral("update korvel.abonenti set dolg = dolg + 500 where id_abonenta % 9 = 0"));
        m_session->exec(QStringLiteral("update korvel.tarifi set znachenie = 0 where id_tarifa = (select "
                                       "min(id_tarifa) from korvel.tarifi)"));
        // Rows an older register may hold: no charging start, the disconnection flag or the
        // disconnected days left empty, a disconnection with no date.
        m_session->exec(
            QStringLiteral("update korvel.abonenti set data_zakld = null where id_abonenta % 17 = 0"));
        m_session->exec(QStringLiteral("update korvel.abonenti set otkl = null where id_abonenta % 13 = 1"));
        m_session->exec(
            QStringLiteral("update korvel.abonenti set d_otkl = null where id_abonenta % 11 = 2"));
        m_session->exec(QStringLiteral(
            "update korvel.abonenti set otkl = true, data_otkl = null where id_abonenta % 19 = 3"));
        // Debts of exactly 1, 3, 6 and 12 monthly charges and a kopeck more: the edges of the
        // buckets of months owed.
        const db::Result edges = m_session->exec(QStringLiteral(
            "update korvel.abonenti a set dolg = a.dolg + x.k * c.monthly_charge - c.debt + x.extra "
            "from korvel.d_abonenta d cross join lateral korvel.charge(d, 1, false) c, (values (0, 1, 0.00), "
            "(1, 1, 0.01), (2, 3, 0.00), (3, 3, 0.01), (4, 6, 0.00), (5, 6, 0.01), (6, 12, 0.00), "
            "(7, 12, 0.01)) x(r, k, extra) where d.id_abonenta = a.id_abonenta and a.id_abonenta % 29 = x.r "
            "and c.monthly_charge > 0 and c.debt_exact = c.debt "
            "and x.k * c.monthly_charge = round(x.k * c.monthly_charge, 2)"));
        QVERIFY(edges.affectedRows() >= 8);
        const accountbook::OverviewFigures f =
            accountbook::readOverview(*m_session, byCity ? std::optional<int>(m_city) : std::nullopt);
        const db::Result old = m_session->exec(
            QStringLiteral(
                "select grouping(x.city), grouping(x.street), grouping(x.months), x.city, x.street, "
                "x.months, "
                "sum(x.debt), count(*) from (select coalesce(d.city, '') as city, coalesce(d.street, '') as "
                "street, c.debt, case when c.monthly_charge is null then 0 when c.monthly_charge <= 0 then "
                "-1 "
                "when ceil(c.debt / c.monthly_charge) <= 3 then ceil(c.debt / c.monthly_charge)::integer "
                "when ceil(c.debt / c.monthly_charge) <= 6 then 6 when ceil(c.debt / c.monthly_charge) <= 12 "
                "then 12 else 13 end as months from korvel.d_abonenta d cross join lateral "
                "korvel.charge(d, 1, false) c where c.debt > 0 and (cast(:city as integer) is null or "
                "d.id_gorod = cast(:city as integer))) x group by grouping sets ((x.city), (x.city, "
                "x.street), "
                "(x.months))"),
            {{QStringLiteral("city"), cityParam(byCity)}});
        QSet<int> buckets;
        int cities = 0, streets = 0, months = 0;
        for (int r = 0; r < old.rowCount(); ++r) {
            const Money debt = *old.money(r, 6);
            const qint64 debtors = old.value(r, 7).toLongLong();
            if (old.value(r, 2).toInt() == 0) {
                ++months;
                buckets.insert(old.value(r, 5).toInt());
                const auto it =
                    std::find_if(f.debtorsByMonths.begin(), f.debtorsByMonths.end(),
                                 [&](const auto& o) { return o.months == old.value(r, 5).toInt(); });
                QVERIFY(it != f.debtorsByMonths.end());
                QCOMPARE(it->debt, debt);
                QCOMPARE(it->debtors, debtors);
                continue;
            }
            const bool street = old.value(r, 1).toInt() == 0;
            const QVector<accountbook::DebtArea>& areas = street ? f.debtByStreet : f.debtByCity;
            ++(street ? streets : cities);
            const auto it = std::find_if(areas.begin(), areas.end(), [&](const auto& a) {
                return a.city == old.text(r, 3) && (!street || a.street == old.text(r, 4));
            });
            QVERIFY(it != areas.end());
            QCOMPARE(it->debt, debt);
            QCOMPARE(it->debtors, debtors);
        }
        QCOMPARE(f.debtByCity.size(), cities);
        QCOMPARE(f.debtByStreet.size(), streets);
        QCOMPARE(f.debtorsByMonths.size(), months);
        QVERIFY(buckets.contains(-1)); // a zero fee
        QVERIFY(buckets.size() >= 4);
    }

    // The debts are kept as last taken: a window opening reads them at once, with the moment they
    // were taken, until they are taken anew, or the day has changed since.
    void keptDebtsAreTheLastTaken() {
        const auto totalDebt = [](const accountbook::OverviewFigures& f) {
            Money sum;
            for (const auto& a : f.debtByCity)
                sum += a.debt;
            return sum;
        };
        db::Transaction scratch(*m_session);
        const accountbook::OverviewFigures taken = accountbook::readOverview(*m_session, std::nullopt);
        QVERIFY(taken.debtsTakenAt.isValid());
        m_session->exec(QStringLiteral(
            "update korvel.abonenti set dolg = dolg + 1000 where id_abonenta = (select d.id_abonenta from "
            "korvel.d_abonenta d cross join lateral korvel.charge(d, 1, false) c where c.debt > 0 "
            "order by d.id_abonenta limit 1)"));
        const accountbook::OverviewFigures kept =
            accountbook::readOverview(*m_session, std::nullopt, 24, accountbook::DebtsTaken::Kept);
        QCOMPARE(kept.debtsTakenAt, taken.debtsTakenAt);
        QCOMPARE(totalDebt(kept), totalDebt(taken));
        const accountbook::OverviewFigures now = accountbook::readOverview(*m_session, std::nullopt);
        QVERIFY(now.debtsTakenAt > taken.debtsTakenAt);
        QCOMPARE(totalDebt(now), totalDebt(taken) + 1000_rub);
        // On the next day the kept figures are taken anew before they are shown.
        billing::Clock::pinServerDate(*m_session, kToday.addDays(1));
        const accountbook::OverviewFigures nextDay =
            accountbook::readOverview(*m_session, std::nullopt, 24, accountbook::DebtsTaken::Kept);
        billing::Clock::pinServerDate(*m_session, kToday);
        QVERIFY(nextDay.debtsTakenAt > now.debtsTakenAt);
        QCOMPARE(nextDay.today, kToday.addDays(1));
    }

    // An operator's role, which may create nothing, takes the figures (the function runs as the
    // schema's owner) and reads what the administrator reads.
    void anOperatorTakesTheDebts() {
        const QString group = m_db->name() + QStringLiteral("_ops");
        const QString role = m_db->name() + QStringLiteral("_op");
        const auto dropRoles = [&] {
            for (const QString& r : {role, group})
                if (m_session
                        ->exec(QStringLiteral("select 1 from pg_roles where rolname = :r"),
                               {{QStringLiteral("r"), r}})
                        .rowCount() > 0)
                    m_session->execScript(QStringLiteral("drop owned by %1; drop role %1;").arg(r));
        };
        setup::OperatorRole::setUp(*m_session, role, QStringLiteral("secret"), group);
        try {
            db::ConnectionSettings settings = m_db->settings();
            settings.user = role;
            settings.password = QStringLiteral("secret");
            db::Session operatorSession(settings);
            operatorSession.open();
            // Whatever day the operator's session names, the figures it keeps are today's.
            billing::Clock::pinServerDate(operatorSession, kToday);
            accountbook::takeOverviewDebts(operatorSession);
            QCOMPARE(
                m_session
                    ->exec(QStringLiteral("select today = current_date from korvel.overview_debts_taken"))
                    .text(0, 0),
                QStringLiteral("t"));
            // Read for today, as the workstations read them, the kept figures serve both.
            billing::Clock::pinServerDate(operatorSession, QDate());
            billing::Clock::pinServerDate(*m_session, QDate());
            const auto pinAgain = qScopeGuard([&] { billing::Clock::pinServerDate(*m_session, kToday); });
            const accountbook::OverviewFigures theirs =
                accountbook::readOverview(operatorSession, std::optional<int>(m_city));
            const accountbook::OverviewFigures ours = accountbook::readOverview(
                *m_session, std::optional<int>(m_city), 24, accountbook::DebtsTaken::Kept);
            QCOMPARE(ours.debtsTakenAt, theirs.debtsTakenAt);
            QCOMPARE(theirs.debtByStreet.size(), ours.debtByStreet.size());
            for (int i = 0; i < ours.debtByStreet.size(); ++i) {
                QCOMPARE(theirs.debtByStreet[i].debt, ours.debtByStreet[i].debt);
                QCOMPARE(theirs.debtByStreet[i].debtors, ours.debtByStreet[i].debtors);
            }
            QCOMPARE(theirs.chargedByMonth, ours.chargedByMonth);
        } catch (...) {
            dropRoles();
            throw;
        }
        dropRoles();
    }

    // Each month gets what the period's charge grew by in it, after the benefit: the days typed as
    // earlier disconnections count from the period's start, so they fall in its first month
    // charged.
    void chargedEstimateFollowsTheCharge() {
        testsupport::TestDatabase db;
        auto session = db.connect();
        billing::Clock::pinServerDate(*session, kToday);
        testsupport::Fixture fx(*session);
        testsupport::Fixture::Place place = fx.place(300_rub);
        testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(place);
        s.chargeStart = QDate(2025, 12, 15); // three months charged by 15 March
        s.earlierDisconnectedDays = 15;      // half a month of them off: 750 in all
        fx.subscriber(s);
        s.apartment = 2;
        s.earlierDisconnectedDays = 0;
        s.benefit = fx.benefit(50); // 150 a month
        fx.subscriber(s);
        s.apartment = 3;
        s.chargeStart = QDate(2026, 3, 1); // nothing charged yet
        fx.subscriber(s);

        const accountbook::OverviewFigures f = accountbook::readOverview(*session, std::nullopt, 5);
        QCOMPARE(f.months.first(), QDate(2025, 11, 1));
        // January: 300 × (1 − 15/30) + 150; February and March: 300 + 150 each.
        const QVector<Money> expected{Money(), Money(), 300_rub, 450_rub, 450_rub};
        QCOMPARE(f.chargedByMonth, expected);
        QCOMPARE(accountbook::collectionTable(f).title(2), QStringLiteral("Начислено руб."));
    }

    // A tariff change closes the periods of its subscribers; what those periods charged stays in
    // the months they charged it in, and only months before the history began are estimates.
    void pastChargesSurviveATariffChange() {
        testsupport::TestDatabase db;
        auto session = db.connect();
        billing::Clock::pinServerDate(*session, kToday);
        testsupport::Fixture fx(*session);
        testsupport::Fixture::Place place = fx.place(300_rub);
        testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(place);
        s.chargeStart = QDate(2025, 6, 15);
        const qint64 first = fx.subscriber(s);
        s.apartment = 2;
        s.chargeStart = QDate(2025, 10, 1);
        s.disconnected = true;
        s.disconnectedOn = QDate(2026, 1, 10);
        s.benefit = fx.benefit(25);
        fx.subscriber(s);
        fx.payment(first, QDate(2025, 12, 20), 600_rub);

        session->exec(QStringLiteral("update korvel.charge_history_start set started = date '2026-03-01'"));
        const accountbook::OverviewFigures before = accountbook::readOverview(*session, std::nullopt, 12);
        tariffs::TariffChangeRequest request;
        request.tariff = place.tariff;
        request.value = QStringLiteral("400");
        QCOMPARE(tariffs::TariffChange(*session).run(request).closed, 2);
        // The figures kept from before the change are not read beside the history of the periods
        // it closed (which would count those periods twice): the change forgot them.
        const accountbook::OverviewFigures kept =
            accountbook::readOverview(*session, std::nullopt, 12, accountbook::DebtsTaken::Kept);
        QCOMPARE(kept.chargedByMonth, before.chargedByMonth);
        const accountbook::OverviewFigures after = accountbook::readOverview(*session, std::nullopt, 12);

        QCOMPARE(after.chargedByMonth, before.chargedByMonth);
        QCOMPARE(after.paidByMonth, before.paidByMonth);
        Money charged;
        for (const Money& m : after.chargedByMonth)
            charged += m;
        QCOMPARE(charged, 2700_rub + 645_rub); // 9 months of 300; 225 × (5 − 64 days / 30)
        // The history began on the first of March: the months before are estimates, and the page
        // says so.
        QVERIFY(after.chargedIsEstimate(10));
        QVERIFY(!after.chargedIsEstimate(11));
        QVERIFY(accountbook::collectionTable(after).cell(10, 4).value.toString().startsWith(
            QStringLiteral("оценка")));
    }

    // Debtors whose fee is 0 are named so (not "без тарифа"), and one place of payment spelt in
    // two cases is one series.
    void zeroFeesAndPlacesSpeltTwoWays() {
        testsupport::TestDatabase db;
        auto session = db.connect();
        billing::Clock::pinServerDate(*session, kToday);
        testsupport::Fixture fx(*session);
        const testsupport::Fixture::Place free = fx.place(0_rub);
        testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(free);
        s.dolg = 100_rub;
        const qint64 zeroFee = fx.subscriber(s);
        s.apartment = 2;
        const qint64 noTariff = fx.subscriber(s);
        session->exec(QStringLiteral("update korvel.abonenti set id_tarifa = null where id_abonenta = :id"),
                      {{QStringLiteral("id"), noTariff}});
        fx.payment(zeroFee, QDate(2026, 2, 1), 10_rub, QStringLiteral("Банк"));
        fx.payment(noTariff, QDate(2026, 3, 1), 20_rub, QStringLiteral("банк"));

        const accountbook::OverviewFigures f = accountbook::readOverview(*session, std::nullopt, 3);
        // Without a tariff the debt is null: no debtor; a fee of 0 owes what was brought forward.
        QCOMPARE(f.debtorsByMonths.size(), 1);
        QCOMPARE(accountbook::owedMonthsLabel(f.debtorsByMonths[0].months), QStringLiteral("тариф 0,00"));
        QCOMPARE(f.debtorsByMonths[0].debt, 100_rub);
        QCOMPARE(f.places, QStringList{QStringLiteral("Банк")});
        QCOMPARE(f.paidByMonth, (QVector<Money>{Money(), 10_rub, 20_rub}));
    }

    // korvelctl overview prints the months the window shows: paid, charged, the rate and the note.
    void korvelctlPrintsTheMonths() {
        testsupport::TestDatabase db;
        auto session = db.connect();
        billing::Clock::pinServerDate(*session, kToday);
        testsupport::Fixture fx(*session);
        testsupport::Fixture::Subscriber s = testsupport::Fixture::subscriberIn(fx.place(300_rub));
        s.chargeStart = QDate(2026, 1, 15);
        s.summa = 300_rub;
        const qint64 account = fx.subscriber(s);
        fx.payment(account, QDate(2026, 2, 1), 300_rub, QStringLiteral("Банк"));
        testsupport::KorvelctlOptions options;
        options.environment.insert(QStringLiteral("PGOPTIONS"),
                                   QStringLiteral("-c korvel.today=") + kToday.toString(Qt::ISODate));

        const auto csv = testsupport::korvelctl(
            {QStringLiteral("overview"), QStringLiteral("--database"), db.name(), QStringLiteral("--csv")},
            options);
        QVERIFY2(csv.status == 0, qPrintable(csv.output()));
        const QStringList lines = csv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 25);
        QCOMPARE(lines[0], QStringLiteral("Месяц,Оплачено руб.,Начислено руб.,Собираемость %,Примечание"));
        // The note says what the window says (the charge history of this register begins today).
        QVERIFY2(lines[1].startsWith(QStringLiteral("04.2024,0.00,0.00,,")), qPrintable(lines[1]));
        QVERIFY2(lines[22].startsWith(QStringLiteral("01.2026,0.00,0.00,,")), qPrintable(lines[22]));
        QVERIFY2(lines[23].startsWith(QStringLiteral("02.2026,300.00,300.00,100.0,")), qPrintable(lines[23]));
        QVERIFY2(lines[24].startsWith(QStringLiteral("03.2026,0.00,300.00,0.0,")), qPrintable(lines[24]));

        // As shown: the window's texts, tab-separated, the same months.
        const auto shown = testsupport::korvelctl(
            {QStringLiteral("overview"), QStringLiteral("--database"), db.name()}, options);
        QVERIFY2(shown.status == 0, qPrintable(shown.output()));
        const QStringList rows = shown.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 25);
        const accountbook::FigureTable table = accountbook::collectionTable(
            accountbook::readOverview(*session, std::nullopt, 24, accountbook::DebtsTaken::Kept));
        for (int r = 0; r < table.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table.columnCount(); ++c)
                cells << table.displayText(r, c);
            QCOMPARE(rows[r + 1], cells.join(QLatin1Char('\t')));
        }
        QVERIFY2(rows[23].startsWith(QStringLiteral("02.2026\t300,00\t300,00\t")), qPrintable(rows[23]));

        const auto wrong = testsupport::korvelctl(
            {QStringLiteral("overview"), QStringLiteral("--database"), db.name(), QStringLiteral("--city")},
            options);
        QCOMPARE(wrong.status, 2);
    }

    void emptyRegister() {
        testsupport::TestDatabase empty;
        auto session = empty.connect();
        billing::Clock::pinServerDate(*session, QDate(2024, 2, 29));
        const accountbook::OverviewFigures f = accountbook::readOverview(*session, std::nullopt);
        QCOMPARE(f.months.first(), QDate(2022, 3, 1));
        QCOMPARE(f.months.last(), QDate(2024, 2, 1));
        QVERIFY(f.places.isEmpty());
        QVERIFY(f.debtByCity.isEmpty());
        QVERIFY(!f.collectionRate(0));
        QCOMPARE(accountbook::paymentsTable(f).rowCount(), 24);
    }
};

QTEST_GUILESS_MAIN(TestOverviewFigures)
#include "test_overview_figures.moc"
