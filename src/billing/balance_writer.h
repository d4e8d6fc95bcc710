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

inline const QString kLockTariffSubscribers = QStringLiteral(
    "select id_abonenta from korvel.abonenti where id_abonenta = any(cast(:accounts as bigint[])) "
    "and id_tarifa = :id_tarifa order by id_abonenta for no key update");
// A payment another workstation committed meanwhile is counted in the closed debt, and one that
// waited for the row lands in the new period. Touches dolg, summa, summa2, d_otkl and data_zakld.
inline const QString kClosePeriods = QStringLiteral(
    "update korvel.abonenti a set (dolg, summa2, summa, d_otkl, data_zakld) = "
    "(select c.dolg, a.summa2 + a.summa, 0, 0, c.data_zakld from korvel.closed_period(a, cast(:paid_ahead as "
    "boolean)) c) "
    "where a.id_abonenta = any(cast(:accounts as bigint[])) and a.id_tarifa = :id_tarifa "
    "and (korvel.closed_period(a, cast(:paid_ahead as boolean))).changed returning a.id_abonenta");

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

    // Closes the charging period of a batch of one tariff's subscribers (accounts as an array
    // literal, "{100001,100002}"), their rows locked first in the order of their accounts; every
    // value comes from the row being updated. Returns the number of periods closed.
    qint64 closePeriods(const QString& accountsArray, qint64 tariff, bool paidAhead);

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
