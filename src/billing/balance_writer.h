// The one writer of the money and period columns of subscriber rows (summa, summa2, dolg, d_otkl,
// data_zakld): payments, their write-offs, the bulk sums of a bank import, the periods closed by a
// tariff change, the opening balances of a registration and the values an operator typed.
#pragma once

#include "platform/money/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace db {
class Session;
}

namespace billing {

// The statements, for the writer below (and the benchmarks, which run them through psql).
namespace balance_sql {

inline const QString kAddToPaidSum =
    QStringLiteral("update korvel.abonenti set summa = summa + :amount where id_abonenta = :id_abonenta");
inline const QString kWriteOff =
    QStringLiteral("update korvel.abonenti set summa = summa - :amount where id_abonenta = :id_abonenta");

// Payers are locked in the order of their accounts before any is changed, the order the tariff
// change keeps as well, so that two such units of work wait for each other instead of deadlocking.
inline const QString kLockStagedPayers =
    QStringLiteral("select id_abonenta from korvel.abonenti where id_abonenta in (select id_abonenta from "
                   "pg_temp.staged_payments) order by id_abonenta for no key update");
inline const QString kAddStagedSums =
    QStringLiteral("update korvel.abonenti a set summa = a.summa + p.summm from (select id_abonenta, "
                   "sum(summa_platega) as summm from pg_temp.staged_payments group by id_abonenta) p where "
                   "a.id_abonenta = p.id_abonenta returning a.id_abonenta");

// The periods of a tariff's subscribers are closed a batch at a time (a batch may be every one of
// them): the next :rows of them (all when :rows is NULL) whose accounts follow :after are locked
// in the order of their accounts, which gives how many were locked and the last account, and then
// one statement closes the periods of the tariff's subscribers between :after and :last. As the
// rows are locked before that statement begins, it reads each as it stands (a payment another
// workstation committed meanwhile is counted in the closed debt, and one that waits for the row
// lands in the new period). Each row's debt is computed once, in the row's own subquery, and the
// closed period from it (korvel.period_closing); the rows that do not close are told apart by the
// cheap part of the condition, the debt itself only when those who paid ahead are closed too.
// Touches dolg, summa, summa2, d_otkl and data_zakld.
inline const QString kLockTariffSubscribers =
    QStringLiteral("select count(*), max(id_abonenta) from (select id_abonenta from korvel.abonenti "
                   "where id_tarifa = cast(:id_tarifa as integer) and id_abonenta > cast(:after as bigint) "
                   "order by id_abonenta limit cast(:rows as bigint) for no key update) k");
inline const QString kCloseTariffPeriods = QStringLiteral(
    "update korvel.abonenti a set (dolg, summa2, summa, d_otkl, data_zakld) = (select c.dolg, "
    "a.summa2 + a.summa, 0, 0, c.data_zakld from (select korvel.monthly_charge(t.znachenie, l.znachl) * "
    "korvel.mesrab(a.data_zakld, a.d_otkl, a.otkl, a.data_otkl) - a.summa + a.dolg as x offset 0) q "
    "cross join lateral korvel.period_closing(a.data_zakld, korvel.monthly_charge(t.znachenie, l.znachl), "
    "q.x, d.today, cast(:paid_ahead as boolean)) c) "
    "from korvel.tarifi t, korvel.lgota l, (select korvel.today() as today) d "
    "where a.id_tarifa = cast(:id_tarifa as integer) and a.id_abonenta > cast(:after as bigint) "
    "and a.id_abonenta <= cast(:last as bigint) and t.id_tarifa = a.id_tarifa and l.id_lgoti = a.id_lgoti "
    "and korvel.monthly_charge(t.znachenie, l.znachl) is not null and a.summa is not null "
    "and a.dolg is not null and (a.data_zakld <= d.today or (cast(:paid_ahead as boolean) and "
    "korvel.monthly_charge(t.znachenie, l.znachl) * korvel.mesrab(a.data_zakld, a.d_otkl, a.otkl, "
    "a.data_otkl) - a.summa + a.dolg < 0))");
// The periods about to be closed, as they stand, kept in the charge history: run after
// kLockTariffSubscribers has locked the batch and before kCloseTariffPeriods, over the same
// accounts. closed_at is taken then, so a payment that waits for a locked row is recorded after
// it and counts in the new period.
inline const QString kRecordClosedPeriods = QStringLiteral(
    "insert into korvel.charge_history (id_abonenta, period_start, period_end, tariff, benefit, "
    "monthly_charge, months, disconnected_days, disconnected_from, charged, debt_brought, paid, debt_closed) "
    "select a.id_abonenta, a.data_zakld, korvel.today(), t.znachenie, l.znachl, "
    "korvel.monthly_charge(t.znachenie, l.znachl), coalesce(korvel.whole_months(a.data_zakld, "
    "korvel.today()), 0), "
    "korvel.period_otkl_days(a.data_zakld, a.d_otkl, a.otkl, a.data_otkl), "
    "case when a.otkl and a.data_otkl is not null then greatest(a.data_otkl, coalesce(a.data_zakld, "
    "a.data_otkl)) "
    "end, korvel.monthly_charge(t.znachenie, l.znachl) * korvel.mesrab(a.data_zakld, a.d_otkl, a.otkl, "
    "a.data_otkl), coalesce(a.dolg, 0), coalesce(a.summa, 0), c.dolg "
    "from korvel.abonenti a left join korvel.tarifi t on t.id_tarifa = a.id_tarifa "
    "left join korvel.lgota l on l.id_lgoti = a.id_lgoti "
    "cross join lateral korvel.closed_period(a, cast(:paid_ahead as boolean)) c "
    "where a.id_tarifa = cast(:id_tarifa as integer) and a.id_abonenta > cast(:after as bigint) "
    "and a.id_abonenta <= cast(:last as bigint) and c.changed");

// A registration's opening balances, written onto the row just inserted (which the insert leaves
// with the columns' defaults).
inline const QString kOpeningBalances = QStringLiteral(
    "update korvel.abonenti set summa = :summa, summa2 = :summa2, dolg = :dolg, d_otkl = :d_otkl, "
    "data_zakld = :data_zakld where id_abonenta = :id_abonenta");

// Amounts an operator typed over the stored ones.
inline const QString kSetPaidSum =
    QStringLiteral("update korvel.abonenti set summa = :summa where id_abonenta = :id_abonenta");
inline const QString kSetDebt =
    QStringLiteral("update korvel.abonenti set dolg = :dolg where id_abonenta = :id_abonenta");
inline const QString kSetPaidOutsideCharge =
    QStringLiteral("update korvel.abonenti set summa2 = :summa2 where id_abonenta = :id_abonenta");

// The charge start and the disconnected days of a changed subscriber. The days of a disconnection
// that the change ends are added from the stored row: the right-hand side reads the row as it
// was, so they are counted exactly once. Only its days within the current charging period are
// added (since the later of data_otkl and data_zakld): the days before a period was closed are
// inside the debt it fixed. :d_otkl is therefore the earlier days without that disconnection.
// Run before the change itself writes otkl and data_otkl.
inline const QString kChargeStartAndDays = QStringLiteral(
    "update korvel.abonenti set data_zakld = :data_zakld, d_otkl = coalesce(:d_otkl, 0) + case when otkl "
    "and not :otkl then korvel.period_otkl_days(data_zakld, 0, otkl, data_otkl) else 0 end "
    "where id_abonenta = :id_abonenta");

} // namespace balance_sql

// The balances a subscriber is registered with; nothing is stored as NULL.
struct OpeningBalances {
    std::optional<money::Money> paid;        // summa
    std::optional<money::Money> paidOutside; // summa2, not part of the charge
    std::optional<money::Money> debt;        // dolg
    std::optional<qint64> disconnectedDays;  // d_otkl
    QDate chargeStart;                       // data_zakld; invalid is NULL
};

// Each change is one statement run on the stored row ("summa = summa + amount", never a value read
// earlier), so payments recorded at the same moment on other workstations all count. None opens a
// transaction of its own: the caller's unit of work (a payment with its row in the register, an
// import with its file, a tariff change run, a subscriber's registration or change) holds them, so
// they stand or fall with it. Amounts are bound as exact decimal text. Every row changed is noted
// on the session as "subscribers" with its account (db::Session::note), for the views to show once
// the unit is committed. Throws db::Error when the server refuses.
class BalanceWriter {
public:
    explicit BalanceWriter(db::Session& session) : m_session(session) {}

    // Raises the paid sum of the account by the amount; false when no subscriber has the account.
    bool addToPaidSum(qint64 account, money::Money amount);
    // Lowers the paid sum of the account by the amount; false when no subscriber has the account.
    bool writeOff(qint64 account, money::Money amount);

    // Raises each payer's paid sum by the payer's total in the bank import's staging table
    // pg_temp.staged_payments (see payments::StagedPayments), the payers' rows locked first in the
    // order of their accounts. Returns the payers' accounts.
    QList<qint64> addStagedPaymentSums();

    // What closePeriods() did: the subscribers it locked, the periods it closed and the last
    // account it reached (the `after` of the next batch; nullopt when it locked none).
    struct ClosedPeriods {
        qint64 locked = 0;
        qint64 closed = 0;
        std::optional<qint64> lastAccount;
    };
    // Closes the charging periods of one tariff's subscribers in one statement, each closed period
    // kept in korvel.charge_history first: of the next
    // `rows` of them (every one when nullopt) whose accounts follow `after`, their rows locked in
    // the order of their accounts; every value comes from the row being updated. The tariff as a
    // whole is noted ("subscribers" without accounts): every row of it may have changed.
    ClosedPeriods closePeriods(qint64 tariff, bool paidAhead, qint64 after, std::optional<qint64> rows);

    // The balances of a subscriber just inserted, in the unit of work of the insert. False when
    // no subscriber has the account.
    bool setOpeningBalances(qint64 account, const OpeningBalances& balances);

    // An amount the operator typed in place of the stored one; nullopt stores 0, as a new
    // subscriber starts. Whether to write it (the stored value is still the one the operator saw)
    // is the caller's decision. False when no subscriber has the account.
    bool setPaidSum(qint64 account, std::optional<money::Money> amount);
    bool setDebt(qint64 account, std::optional<money::Money> amount);
    bool setPaidOutsideCharge(qint64 account, std::optional<money::Money> amount);

    // The charge start of a changed subscriber and the days it was disconnected earlier in the
    // period (nullopt: none), plus, when `disconnected` is false and the stored row is
    // disconnected, the days of that disconnection within the period (see kChargeStartAndDays).
    // Runs before the change writes otkl and data_otkl. False when no subscriber has the account.
    bool setChargeStartAndDays(qint64 account, const QDate& chargeStart, std::optional<qint64> earlierDays,
                               bool disconnected);

private:
    bool changed(qint64 account, qint64 rows);

    db::Session& m_session;
};

} // namespace billing
