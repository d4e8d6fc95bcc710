// The statements that change the money and period columns of subscriber rows.
#include "billing/balance_writer.h"

#include "platform/db/session.h"

namespace billing {

using namespace balance_sql;

namespace {

// Every change below is noted under this topic.
constexpr db::Topic kTopic = db::Topic::Subscribers;
const QString kAccount = QStringLiteral("id_abonenta");

// nullopt binds NULL; an amount is bound as its decimal text.
QVariant amountValue(const std::optional<money::Money>& amount) {
    return amount ? QVariant(amount->toFileString()) : QVariant();
}

} // namespace

// Only exactly one row counts as a change and is noted. Zero rows, meaning no such account, or any
// other count returns false and notes nothing.
bool BalanceWriter::changed(qint64 account, qint64 rows) {
    if (rows != 1)
        return false;
    m_session.note(kTopic, account);
    return true;
}

bool BalanceWriter::addToPaidSum(qint64 account, money::Money amount, const QDate& dated) {
    // The count is of the journal rows the outer insert adds, one per subscriber the update
    // returned, so it is 1 exactly when the account exists.
    return changed(account, m_session
                                .exec(kAddToPaidSum, {{QStringLiteral("amount"), amount.toFileString()},
                                                      {QStringLiteral("dated"), dated},
                                                      {kAccount, account}})
                                .affectedRows());
}

bool BalanceWriter::writeOff(qint64 account, money::Money amount) {
    return changed(
        account,
        m_session.exec(kWriteOff, {{QStringLiteral("amount"), amount.toFileString()}, {kAccount, account}})
            .affectedRows());
}

bool BalanceWriter::setOpeningBalances(qint64 account, const OpeningBalances& b) {
    const qint64 rows =
        m_session
            .exec(kOpeningBalances, {{QStringLiteral("summa"), amountValue(b.paid)},
                                     {QStringLiteral("summa2"), amountValue(b.paidOutside)},
                                     {QStringLiteral("dolg"), amountValue(b.debt)},
                                     {QStringLiteral("d_otkl"),
                                      b.disconnectedDays ? QVariant(*b.disconnectedDays) : QVariant()},
                                     {QStringLiteral("data_zakld"), b.chargeStart},
                                     {kAccount, account}})
            .affectedRows();
    return changed(account, rows);
}

bool BalanceWriter::setPaidSum(qint64 account, std::optional<money::Money> amount) {
    // nullopt becomes a default Money and is written as its text, never as NULL.
    const money::Money value = amount.value_or(money::Money());
    return changed(
        account,
        m_session.exec(kSetPaidSum, {{QStringLiteral("value"), value.toFileString()}, {kAccount, account}})
            .affectedRows());
}

bool BalanceWriter::setDebt(qint64 account, std::optional<money::Money> amount) {
    const money::Money value = amount.value_or(money::Money());
    return changed(
        account,
        m_session.exec(kSetDebt, {{QStringLiteral("value"), value.toFileString()}, {kAccount, account}})
            .affectedRows());
}

bool BalanceWriter::setPaidOutsideCharge(qint64 account, std::optional<money::Money> amount) {
    const money::Money value = amount.value_or(money::Money());
    return changed(account, m_session
                                .exec(kSetPaidOutsideCharge,
                                      {{QStringLiteral("value"), value.toFileString()}, {kAccount, account}})
                                .affectedRows());
}

bool BalanceWriter::setChargeStartAndDays(qint64 account, const QDate& chargeStart,
                                          std::optional<qint64> earlierDays, bool disconnected,
                                          const QDate& disconnectedOn) {
    // The count comes from the statement's own count(*) of updated rows, not from affectedRows.
    // Its journal insert is skipped when nothing changed, and affectedRows would then read 0 for a
    // subscriber that exists.
    const qint64 rows =
        m_session
            .exec(kChargeStartAndDays,
                  {{QStringLiteral("data_zakld"), chargeStart},
                   {QStringLiteral("d_otkl"), earlierDays ? QVariant(*earlierDays) : QVariant()},
                   {QStringLiteral("otkl"), disconnected},
                   {QStringLiteral("data_otkl"), disconnectedOn},
                   {kAccount, account}})
            .scalar()
            .toLongLong();
    return changed(account, rows);
}

QList<qint64> BalanceWriter::addStagedPaymentSums() {
    // The lock runs first and separately, so the rows are held in account order before
    // kAddStagedSums touches any of them.
    m_session.exec(kLockStagedPayers);
    // Only payers whose rows the update found are returned and noted; staged payments for unknown
    // accounts are neither added nor listed.
    const db::Result payers = m_session.exec(kAddStagedSums);
    QList<qint64> accounts;
    accounts.reserve(payers.rowCount());
    for (int r = 0; r < payers.rowCount(); ++r)
        accounts << payers.value(r, 0).toLongLong();
    m_session.note(kTopic, accounts);
    return accounts;
}

BalanceWriter::ClosedPeriods BalanceWriter::closePeriods(qint64 tariff, bool paidAhead, qint64 after,
                                                         std::optional<qint64> rows) {
    const QString tariffKey = QStringLiteral("id_tarifa"), afterKey = QStringLiteral("after");
    // The aggregate always gives one row. max is NULL when nothing was locked, so lastAccount is
    // read only after the zero check. For example, after = 0 and rows = 500 lock the first 500
    // accounts of the tariff, and the last of them becomes the next call's after.
    const db::Result locked = m_session.exec(kLockTariffSubscribers,
                                             {{tariffKey, tariff},
                                              {afterKey, after},
                                              {QStringLiteral("rows"), rows ? QVariant(*rows) : QVariant()}});
    ClosedPeriods done;
    done.locked = locked.value(0, 0).toLongLong();
    if (done.locked == 0)
        return done;
    done.lastAccount = locked.value(0, 1).toLongLong();
    const db::Params batch{{QStringLiteral("paid_ahead"), paidAhead},
                           {tariffKey, tariff},
                           {afterKey, after},
                           {QStringLiteral("last"), *done.lastAccount}};
    // closed can be less than locked, because the statement skips rows with a NULL summa or dolg
    // and rows whose period does not change.
    done.closed = m_session.exec(kCloseTariffPeriods, batch).affectedRows();
    // The overview figures are forgotten and the tariff is noted only when at least one period
    // closed.
    if (done.closed > 0) {
        m_session.exec(kForgetOverviewFigures);
        m_session.note(kTopic);
    }
    return done;
}

} // namespace billing
