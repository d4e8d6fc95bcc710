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

// Each statement below that changes a balance column writes the event's row of
// korvel.account_journal in the same statement (a data-modifying WITH), so the journal and the
// register cannot drift apart. A payment's row carries its amount and date (:dated, NULL: today).
inline const QString kAddToPaidSum = QStringLiteral(
    "with u as (update korvel.abonenti set summa = summa + :amount where id_abonenta = :id_abonenta "
    "returning id_abonenta) insert into korvel.account_journal (id_abonenta, kind, event_date, amount) "
    "select u.id_abonenta, 'payment', coalesce(cast(:dated as date), korvel.today()), cast(:amount as "
    "numeric) "
    "from u");
inline const QString kWriteOff = QStringLiteral(
    "with u as (update korvel.abonenti set summa = summa - :amount where id_abonenta = :id_abonenta "
    "returning id_abonenta) insert into korvel.account_journal (id_abonenta, kind, event_date, amount) "
    "select u.id_abonenta, 'write_off', korvel.today(), - cast(:amount as numeric) from u");

// Payers are locked in the order of their accounts before any is changed, the order the tariff
// change keeps as well, so that two such units of work wait for each other instead of deadlocking.
inline const QString kLockStagedPayers =
    QStringLiteral("select id_abonenta from korvel.abonenti where id_abonenta in (select id_abonenta from "
                   "pg_temp.staged_payments) order by id_abonenta for no key update");
// Each staged payment of a payer found gets its journal row, with its own date and amount.
inline const QString kAddStagedSums = QStringLiteral(
    "with u as (update korvel.abonenti a set summa = a.summa + p.summm from (select id_abonenta, "
    "sum(summa_platega) as summm from pg_temp.staged_payments group by id_abonenta) p where "
    "a.id_abonenta = p.id_abonenta returning a.id_abonenta), j as (insert into korvel.account_journal "
    "(id_abonenta, kind, event_date, amount) select s.id_abonenta, 'payment', s.data_platega, "
    "s.summa_platega from pg_temp.staged_payments s where s.id_abonenta in (select id_abonenta from u)) "
    "select id_abonenta from u");

// The periods of a tariff's subscribers are closed a batch at a time (a batch may be every one of
// them): the next :rows of them (all when :rows is NULL) whose accounts follow :after are locked
// in the order of their accounts, which gives how many were locked and the last account, and then
// one statement closes the periods of the tariff's subscribers between :after and :last. As the
// rows are locked before that statement begins, it reads each as it stands (a payment another
// workstation committed meanwhile is counted in the closed debt, and one that waits for the row
// lands in the new period).
inline const QString kLockTariffSubscribers =
    QStringLiteral("select count(*), max(id_abonenta) from (select id_abonenta from korvel.abonenti "
                   "where id_tarifa = cast(:id_tarifa as integer) and id_abonenta > cast(:after as bigint) "
                   "order by id_abonenta limit cast(:rows as bigint) for no key update) k");
// The closing statement computes each closing row once (v: the debt by korvel.debt_exact, the
// closed period by korvel.period_closing, the number of its history row) and writes from those
// values, in the one statement and without joining them again, the register's row, the period's
// row in korvel.charge_history (closed_at is taken then, so a payment that waits for a locked row
// is recorded after it and counts in the new period) and its row in the account journal (the
// balance columns before and after, and the history row). Its count is the periods closed.
// Touches dolg, summa, summa2, d_otkl and data_zakld.
inline const QString kCloseTariffPeriods = QStringLiteral(
    "with v as (select o.id_abonenta, o.summa, o.summa2, o.dolg, o.d_otkl, o.data_zakld, o.otkl, "
    "o.data_otkl, "
    "t.znachenie, l.znachl, r.m, r.mesrab, d.today, c.dolg as closed_dolg, c.data_zakld as next_start, "
    "nextval('korvel.charge_history_id_seq') as history_id "
    "from korvel.abonenti o join korvel.tarifi t on t.id_tarifa = o.id_tarifa "
    "join korvel.lgota l on l.id_lgoti = o.id_lgoti cross join (select korvel.today() as today) d "
    "cross join lateral (select korvel.monthly_charge(t.znachenie, l.znachl) as m, "
    "korvel.mesrab(o.data_zakld, "
    "o.d_otkl, o.otkl, o.data_otkl) as mesrab offset 0) r "
    "cross join lateral korvel.period_closing(o.data_zakld, r.m, korvel.debt_exact(r.m, r.mesrab, o.summa, "
    "o.dolg), d.today, cast(:paid_ahead as boolean)) c "
    "where o.id_tarifa = cast(:id_tarifa as integer) and o.id_abonenta > cast(:after as bigint) "
    "and o.id_abonenta <= cast(:last as bigint) and o.summa is not null and o.dolg is not null and "
    "c.changed), "
    "u as (update korvel.abonenti a set dolg = v.closed_dolg, summa2 = v.summa2 + v.summa, summa = 0, d_otkl "
    "= 0, "
    "data_zakld = v.next_start from v where a.id_abonenta = v.id_abonenta), "
    "h as (insert into korvel.charge_history (id, id_abonenta, period_start, period_end, tariff, benefit, "
    "monthly_charge, months, disconnected_days, disconnected_from, charged, debt_brought, paid, debt_closed) "
    "select v.history_id, v.id_abonenta, v.data_zakld, v.today, v.znachenie, v.znachl, v.m, "
    "coalesce(korvel.whole_months(v.data_zakld, v.today), 0), "
    "korvel.period_otkl_days(v.data_zakld, v.d_otkl, v.otkl, v.data_otkl), case when v.otkl and v.data_otkl "
    "is not null then greatest(v.data_otkl, coalesce(v.data_zakld, v.data_otkl)) end, v.m * v.mesrab, "
    "coalesce(v.dolg, 0), coalesce(v.summa, 0), v.closed_dolg from v) "
    "insert into korvel.account_journal (id_abonenta, kind, event_date, before, after, history_id) "
    "select v.id_abonenta, 'period_closed', v.today, korvel.balance_columns(v.summa, v.summa2, v.dolg, "
    "v.d_otkl, "
    "v.data_zakld), korvel.balance_columns(0, v.summa2 + v.summa, v.closed_dolg, 0, v.next_start), "
    "v.history_id from v");

// The overview's kept figures forgotten in the unit of work of a close (see the schema).
inline const QString kForgetOverviewFigures = QStringLiteral("select korvel.forget_overview_debts()");

// A registration's opening balances, written onto the row just inserted (which the insert leaves
// with the columns' defaults).
inline const QString kOpeningBalances = QStringLiteral(
    "with u as (update korvel.abonenti set summa = :summa, summa2 = :summa2, dolg = :dolg, d_otkl = :d_otkl, "
    "data_zakld = :data_zakld where id_abonenta = :id_abonenta returning id_abonenta, summa, summa2, dolg, "
    "d_otkl, data_zakld) insert into korvel.account_journal (id_abonenta, kind, event_date, after) "
    "select u.id_abonenta, 'opening', coalesce(u.data_zakld, korvel.today()), "
    "korvel.balance_columns(u.summa, "
    "u.summa2, u.dolg, u.d_otkl, u.data_zakld) from u");

// Amounts an operator typed over the stored ones, journalled as corrections with the value before
// and after (the operator is the role that logged in). %1 is the column (summa, dolg or summa2),
// its value bound as :value.
inline const QString kSetTypedAmount = QStringLiteral(
    "with u as (update korvel.abonenti a set %1 = :value from korvel.abonenti o where a.id_abonenta = "
    ":id_abonenta and o.id_abonenta = a.id_abonenta returning a.id_abonenta, o.%1 as was, a.%1 as now) "
    "insert into korvel.account_journal (id_abonenta, kind, event_date, before, after) "
    "select u.id_abonenta, 'correction', korvel.today(), jsonb_build_object('%1', u.was), "
    "jsonb_build_object('%1', u.now) from u");
inline const QString kSetPaidSum = kSetTypedAmount.arg(QStringLiteral("summa"));
inline const QString kSetDebt = kSetTypedAmount.arg(QStringLiteral("dolg"));
inline const QString kSetPaidOutsideCharge = kSetTypedAmount.arg(QStringLiteral("summa2"));

// The charge start and the disconnected days of a changed subscriber. The days of a disconnection
// that the change ends are added from the stored row: the right-hand side reads the row as it
// was, so they are counted exactly once. Only its days within the current charging period are
// added (since the later of data_otkl and data_zakld): the days before a period was closed are
// inside the debt it fixed. :d_otkl is therefore the earlier days without that disconnection.
// Run before the change itself writes otkl and data_otkl.
// The statement gives how many subscribers it found. It journals what it changed: a reconnection
// (the row was disconnected and :otkl is false) or a disconnection from :data_otkl (the row was
// connected and :otkl is true) as such, else a change of the charge start or the earlier days.
inline const QString kChargeStartAndDays = QStringLiteral(
    "with u as (update korvel.abonenti a set data_zakld = :data_zakld, d_otkl = coalesce(:d_otkl, 0) + case "
    "when o.otkl and not :otkl then korvel.period_otkl_days(o.data_zakld, 0, o.otkl, o.data_otkl) else 0 end "
    "from korvel.abonenti o where a.id_abonenta = :id_abonenta and o.id_abonenta = a.id_abonenta "
    "returning a.id_abonenta, coalesce(o.otkl, false) as was_off, o.data_zakld as was_start, o.d_otkl as "
    "was_days, a.data_zakld as start, a.d_otkl as days), "
    "j as (insert into korvel.account_journal (id_abonenta, kind, event_date, before, after) "
    "select u.id_abonenta, k.kind, case k.kind when 'disconnection' then coalesce(cast(:data_otkl as date), "
    "korvel.today()) when 'charge_start' then coalesce(u.start, korvel.today()) else korvel.today() end, "
    "jsonb_build_object('data_zakld', u.was_start, 'd_otkl', u.was_days), "
    "jsonb_build_object('data_zakld', u.start, 'd_otkl', u.days) "
    "from u cross join lateral (select case when u.was_off and not :otkl then 'reconnection' "
    "when not u.was_off and :otkl then 'disconnection' else 'charge_start' end as kind) k "
    "where k.kind <> 'charge_start' or u.was_start is distinct from u.start "
    "or u.was_days is distinct from u.days) "
    "select count(*) from u");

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
// on the session as db::Topic::Subscribers with its account (db::Session::note), for the views to show once
// the unit is committed. Throws db::Error when the server refuses.
class BalanceWriter {
public:
    explicit BalanceWriter(db::Session& session) : m_session(session) {}

    // Raises the paid sum of the account by the amount; false when no subscriber has the account.
    // The journal dates it `dated` (invalid: today).
    bool addToPaidSum(qint64 account, money::Money amount, const QDate& dated = QDate());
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
    // Closes the charging periods of one tariff's subscribers in one statement, which keeps each
    // closed period in korvel.charge_history and the account journal as well: of the next
    // `rows` of them (every one when nullopt) whose accounts follow `after`, their rows locked in
    // the order of their accounts; every value comes from the row being closed. The tariff as a
    // whole is noted (db::Topic::Subscribers without accounts): every row of it may have changed. When any
    // period closed, the overview's kept figures are forgotten in the same unit of work.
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
    // `disconnectedOn` is the day of a disconnection this change begins (invalid: today).
    bool setChargeStartAndDays(qint64 account, const QDate& chargeStart, std::optional<qint64> earlierDays,
                               bool disconnected, const QDate& disconnectedOn = QDate());

private:
    bool changed(qint64 account, qint64 rows);

    db::Session& m_session;
};

} // namespace billing
