// The one writer of the money and period columns of subscriber rows outside the subscriber window:
// payments, their write-offs, the bulk sums of a bank import and the periods closed by a tariff change.
#pragma once

#include "platform/money/money.h"

#include <QList>
#include <QString>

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
    "(select c.dolg, a.summa2 + a.summa, 0, 0, c.data_zakld from korvel.closed_period(a, :paid_ahead) c) "
    "where a.id_abonenta = any(cast(:accounts as bigint[])) and a.id_tarifa = :id_tarifa "
    "and (korvel.closed_period(a, :paid_ahead)).changed");

} // namespace balance_sql

// Each change is one statement run on the stored row ("summa = summa + amount", never a value read
// earlier), so payments recorded at the same moment on other workstations all count. None opens a
// transaction of its own: the caller's unit of work (a payment with its row in the register, an
// import with its file, a tariff change run) holds them, so they stand or fall with it. Amounts are
// bound as exact decimal text. Throws db::Error when the server refuses.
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

private:
    db::Session& m_session;
};

} // namespace billing
