// Two workstations on one register, interleaved at random: changes made in subscriber windows
// opened earlier, payments, tariff changes and archivings. Whatever is refused changes nothing,
// and what commits is all there at the end: every subscriber's debt and paid sums, the payments
// and the last name stored.
#include "billing/clock.h"
#include "payments/core/payment_archiver.h"
#include "payments/core/payment_recorder.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "subscribers/core/subscriber_statements.h"
#include "subscribers/core/subscriber_store.h"
#include "tariffs/core/tariff_change.h"
#include "tests/support/test_database.h"

#include <QMap>
#include <QRandomGenerator>
#include <QtTest>
#include <optional>

using subscribers::SubscriberStore;
using subscribers::SubscriberValues;
using testsupport::Fixture;
using namespace testsupport::literals;

namespace {

// The register's money of one subscriber in kopecks: the debt X = M × months − summa + dolg that
// a tariff change fixes, and the paid sums.
struct Balance {
    // Kopecks from the closed period's dolg, multiplied by 100 and cast to bigint in SQL, so the
    // comparisons never touch fractional roubles.
    qint64 debt = 0;
    qint64 paid = 0; // summa + summa2
    // The defaulted equality lets QCOMPARE compare the debt and the paid sums in one check.
    bool operator==(const Balance&) const = default;
};

// QCOMPARE finds this overload by argument-dependent lookup to print a Balance that differs, and
// frees the string with delete[], hence qstrdup.
char* toString(const Balance& b) {
    return qstrdup(QByteArray::number(b.debt) + " debt, " + QByteArray::number(b.paid) + " paid");
}

// The day the run starts on; months pass during it, always on the 15th.
const QDate kFirstDay(2024, 1, 15);

} // namespace

class TestConcurrentSaves : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // One session per workstation; a step picks index 0 or 1 at random, so both take part in every
    // kind of action.
    std::unique_ptr<db::Session> m_sessions[2];
    QList<qint64> m_accounts;
    QList<int> m_tariffs;

    // Session 0 is also a workstation, but every check reads through it, so the checks see only
    // what either session has committed.
    db::Session& main() { return *m_sessions[0]; }

    // Turns row 0 of the subscriber query into a column-name-to-value map; the same map later
    // serves as the "before" that a save is checked against.
    SubscriberValues read(db::Session& s, qint64 account) {
        const db::Result r = s.exec(subscribers::sql::kSubscriber, {{"id_abonenta", account}});
        SubscriberValues v;
        for (int c = 0; c < r.columnCount(); ++c)
            v.insert(r.columnName(c), r.value(0, c));
        return v;
    }
    // Reads the balance as both workstations have left it; the casts turn numeric roubles into
    // bigint kopecks.
    Balance moneyOf(qint64 account) {
        const db::Result r = main().exec(
            "select ((korvel.closed_period(a, false)).dolg * 100)::bigint, ((summa + summa2) * 100)::bigint "
            "from korvel.abonenti a where id_abonenta = :a",
            {{"a", account}});
        return {r.value(0, 0).toLongLong(), r.value(0, 1).toLongLong()};
    }
    // Every payment of the register and of its archives, in kopecks.
    qint64 paymentsTotal() {
        qint64 total = main()
                           .exec("select (coalesce(sum(summa_platega), 0) * 100)::bigint from korvel.oplata")
                           .scalar()
                           .toLongLong();
        // Archive tables are found through the list in spisarh. Only names that isArchiveName
        // accepts are appended to the table name, so other entries never become part of a query.
        const db::Result archives = main().exec("select imy from korvel.spisarh");
        for (int r = 0; r < archives.rowCount(); ++r) {
            const QString name = archives.value(r, 0).toString();
            if (!payments::PaymentArchiver::isArchiveName(name))
                continue;
            total +=
                main()
                    .exec("select (coalesce(sum(summa_platega), 0) * 100)::bigint from korvel.oplata" + name)
                    .scalar()
                    .toLongLong();
        }
        return total;
    }

private slots:
    // Each seed gets a new database, and both sessions are pinned to the same server date, so
    // charges agree between the workstations.
    void init() {
        m_db = std::make_unique<testsupport::TestDatabase>();
        for (auto& s : m_sessions) {
            s = m_db->connect();
            billing::Clock::pinServerDate(*s, kFirstDay);
        }
        Fixture f(main());
        const Fixture::Place place = f.place(300_rub);
        // Two tariffs: the place's own at 300 roubles and a 175.50 one that tariff changes can
        // also pick.
        m_tariffs = {place.tariff, f.tariff(175.5_rub, "ЛЬГОТНЫЙ")};
        const int halfBenefit = f.benefit(50, "ПОЛОВИНА");
        m_accounts.clear();
        // Worked case i = 3: tariff m_tariffs[1]; the half benefit, since 3 % 3 == 0; charges from
        // 2023-09-15; summa 300 roubles, summa2 7, dolg 76.50, so the paid sum starts at 30700
        // kopecks.
        for (int i = 0; i < 6; ++i) {
            Fixture::Subscriber s = Fixture::subscriberIn(place);
            s.apartment = i + 1;
            s.fio = QStringLiteral("АБОНЕНТ %1").arg(i + 1);
            s.tariff = m_tariffs[i % 2];
            s.benefit = i % 3 == 0 ? halfBenefit : place.benefit;
            s.chargeStart = kFirstDay.addMonths(-i - 1);
            s.summa = 100_rub * i;
            s.summa2 = 7_rub;
            s.dolg = 25.50_rub * i;
            m_accounts << f.subscriber(s);
        }
    }
    // The sessions are dropped before the database they are connected to.
    void cleanup() {
        for (auto& s : m_sessions)
            s.reset();
        m_db.reset();
    }

    void randomInterleaving_data() {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds make each interleaving repeat exactly when a row fails.
        for (quint32 seed : {1u, 20u, 300u, 4096u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void randomInterleaving() {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        // The expected balances start from what is stored and change only for actions that commit.
        QMap<qint64, Balance> expected;
        QMap<qint64, QString> names;
        for (qint64 a : m_accounts) {
            expected.insert(a, moneyOf(a));
            names.insert(a, read(main(), a).value("fio").toString());
        }
        // Payments already there before the run are subtracted at the end, so only the run's own
        // payments are compared.
        const qint64 paymentsBefore = paymentsTotal();
        QDate today = kFirstDay;
        qint64 paid = 0;
        // The subscriber window each workstation has open: the account and the row it read.
        std::optional<std::pair<qint64, SubscriberValues>> open[2];
        int stored = 0, refused = 0, archives = 0, tariffChanges = 0;

        // The action bands are 0–29 open, 30–54 save, 55–79 pay, 80–89 tariff change, 90–95 a new
        // month and 96–99 archive. A save with no window open falls through to a payment.
        for (int step = 0; step < 300; ++step) {
            const int w = random.bounded(2);
            db::Session& s = *m_sessions[w];
            const qint64 account = m_accounts[random.bounded(m_accounts.size())];
            const int action = random.bounded(100);
            if (action < 30) {
                // Half the time on the subscriber the other workstation has open: the race.
                const qint64 chosen = open[1 - w] && random.bounded(2) ? open[1 - w]->first : account;
                // The row is read through the workstation's own session, and it may be outdated by
                // the time that workstation saves.
                open[w] = std::make_pair(chosen, read(s, chosen));
            } else if (action < 55 && open[w]) {
                // The operator changes the name, the phone or the debt and presses "+".
                const auto& [a, before] = *open[w];
                SubscriberValues changed = before;
                qint64 debtChange = 0;
                QString name;
                switch (random.bounded(3)) {
                case 0:
                    name = QStringLiteral("ИМЯ %1-%2").arg(w).arg(step);
                    changed.insert("fio", name);
                    break;
                case 1:
                    changed.insert("n_phone", QString::number(step));
                    break;
                default:
                    // bounded(20001) gives 0..20000, so the change is −10000..10000 kopecks, at
                    // most 100 roubles either way.
                    debtChange = qint64(random.bounded(20001)) - 10000;
                    changed.insert(
                        "dolg", (*db::toMoney(before.value("dolg")) + money::Money::fromKopecks(debtChange))
                                    .toFileString());
                }
                // Both are taken before the save, so a refused save can be shown to have changed
                // neither the money nor the row text.
                const Balance moneyBefore = moneyOf(a);
                const QString rowBefore =
                    main()
                        .exec("select a::text from korvel.abonenti a where id_abonenta = :a", {{"a", a}})
                        .scalar()
                        .toString();
                // Only Stored counts as committed; any other outcome is treated as a refusal. The
                // debt follows a committed dolg change one for one, because dolg is part of the
                // debt.
                if (SubscriberStore(s).modify(a, changed, before) == SubscriberStore::Outcome::Stored) {
                    ++stored;
                    expected[a].debt += debtChange;
                    if (!name.isEmpty())
                        names[a] = name;
                } else {
                    ++refused;
                    QCOMPARE(
                        main()
                            .exec("select a::text from korvel.abonenti a where id_abonenta = :a", {{"a", a}})
                            .scalar()
                            .toString(),
                        rowBefore);
                }
                // A save never touches the paid sums, whether it is stored or refused.
                QCOMPARE(moneyOf(a).paid, moneyBefore.paid);
                QCOMPARE(moneyOf(a), expected.value(a));
                // The window closes either way, so the next save needs a fresh read.
                open[w].reset();
            } else if (action < 80) {
                // 1..50000 kopecks, so every payment is positive.
                const qint64 amount = 1 + random.bounded(50000);
                payments::PaymentRecorder(s).recordPayment(account, today, money::Money::fromKopecks(amount),
                                                           QStringLiteral("Офис"));
                // A payment lowers the debt and raises the paid sums by the same amount.
                expected[account].debt -= amount;
                expected[account].paid += amount;
                paid += amount;
            } else if (action < 90) {
                tariffs::TariffChangeRequest request;
                request.tariff = m_tariffs[random.bounded(2)];
                request.value = QString::number(100 + random.bounded(400));
                // The expected balances are left alone here, so the check after the step requires
                // that a tariff change keeps each balance as it was.
                tariffs::TariffChange(s).run(request);
                ++tariffChanges;
            } else if (action < 96) {
                // A month passes on both workstations: every subscriber is charged one more month.
                for (qint64 a : m_accounts)
                    expected[a].debt +=
                        main()
                            .exec("select (c.monthly_charge * 100)::bigint from korvel.d_abonenta d, "
                                  "korvel.charge(d, 1, false) c where d.id_abonenta = :a",
                                  {{"a", a}})
                            .scalar()
                            .toLongLong();
                // The date moves only after the month's charges have been read at the old date.
                today = today.addMonths(1);
                for (auto& session : m_sessions)
                    billing::Clock::pinServerDate(*session, today);
            } else {
                // Each archive takes a later month from 2020 on. The expected balances are
                // untouched, so archiving must keep the debt, and paymentsTotal must keep every
                // payment.
                payments::PaymentArchiver(s).archive(QDate(2020, 1, 1).addMonths(archives++));
            }
            // The debt of the subscriber touched is what everything committed made of it.
            QCOMPARE(moneyOf(account), expected.value(account));
        }
        for (qint64 a : m_accounts) {
            QCOMPARE(moneyOf(a), expected.value(a));
            QCOMPARE(read(main(), a).value("fio").toString(), names.value(a));
        }
        // Payments in the register and in the archives together must equal what was recorded, with
        // none lost or counted twice by archiving.
        QCOMPARE(paymentsTotal() - paymentsBefore, paid);
        // The run exercised what it is about.
        QVERIFY(stored > 0 && refused > 0 && tariffChanges > 0 && archives > 0);
    }
};

QTEST_GUILESS_MAIN(TestConcurrentSaves)
#include "test_concurrent_saves.moc"
