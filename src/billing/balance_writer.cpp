// The statements that change the money and period columns of subscriber rows.
#include "billing/balance_writer.h"

#include "platform/db/session.h"

namespace billing {

using namespace balance_sql;

bool BalanceWriter::addToPaidSum(qint64 account, money::Money amount) {
    return m_session
               .exec(kAddToPaidSum, {{QStringLiteral("amount"), amount.toFileString()},
                                     {QStringLiteral("id_abonenta"), account}})
               .affectedRows() == 1;
}

bool BalanceWriter::writeOff(qint64 account, money::Money amount) {
    return m_session
               .exec(kWriteOff, {{QStringLiteral("amount"), amount.toFileString()},
                                 {QStringLiteral("id_abonenta"), account}})
               .affectedRows() == 1;
}

QList<qint64> BalanceWriter::addStagedPaymentSums() {
    m_session.exec(kLockStagedPayers);
    const db::Result payers = m_session.exec(kAddStagedSums);
    QList<qint64> accounts;
    accounts.reserve(payers.rowCount());
    for (int r = 0; r < payers.rowCount(); ++r)
        accounts << payers.value(r, 0).toLongLong();
    return accounts;
}

qint64 BalanceWriter::closePeriods(const QString& accountsArray, qint64 tariff, bool paidAhead) {
    const QString tariffKey = QStringLiteral("id_tarifa");
    m_session.exec(kLockTariffSubscribers,
                   {{QStringLiteral("accounts"), accountsArray}, {tariffKey, tariff}});
    return m_session
        .exec(kClosePeriods, {{QStringLiteral("paid_ahead"), paidAhead},
                              {QStringLiteral("accounts"), accountsArray},
                              {tariffKey, tariff}})
        .affectedRows();
}

} // namespace billing
