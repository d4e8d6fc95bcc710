// Payments of a bank file staged in a temporary table, moved into the register in bulk.
#include "payments/core/staged_payments.h"

#include "billing/balance_writer.h"
#include "platform/db/session.h"

#include <stdexcept>

namespace payments {

void StagedPayments::createStaging() {
    if (m_session.transactionDepth() == 0)
        throw std::logic_error("the staging table is created inside the import's transaction");
    m_session.exec(sql::kCreateStaging);
}

void StagedPayments::stage(const QByteArray& copyData) {
    m_session.copyIn(sql::kCopyIntoStaging, copyData);
}

StagedPayments::Summary StagedPayments::transfer(qint64 fileRecord) {
    db::Transaction transaction(m_session);
    // The payers' rows first: a payment row is stamped when it is written, so one that waited for
    // a period to close is recorded after the close, as its amount counts in the new period.
    const QList<qint64> payers = billing::BalanceWriter(m_session).addStagedPaymentSums();
    m_session.exec(sql::kNumberStagedPayments);
    m_session.exec(sql::kInsertStagedPayments);
    m_session.exec(sql::kInsertStagedKeys, {{QStringLiteral("id_reestr"), fileRecord}});
    const db::Result summary = m_session.exec(sql::kStagedSummary);
    Summary s;
    s.count = int(summary.value(0, 0).toLongLong());
    s.total = money::Money::fromDecimal(summary.text(0, 1).toLatin1()).value_or(money::Money());
    s.accounts = payers;
    transaction.commit();
    return s;
}

std::optional<StagedPayments::Summary> StagedPayments::recorded(qint64 fileRecord) {
    const db::Result r = m_session.exec(sql::kRecordedOfFile, {{QStringLiteral("id_reestr"), fileRecord}});
    Summary s;
    s.count = int(r.value(0, 0).toLongLong());
    // The file's record is written in the payments' transaction: either of them shows that it
    // committed (a payment may have been deleted since, or the file's name from the list).
    if (s.count == 0 && !r.value(0, 3).toBool())
        return std::nullopt;
    s.total = money::Money::fromDecimal(r.text(0, 1).toLatin1()).value_or(money::Money());
    for (const QString& account : r.text(0, 2).split(QLatin1Char(','), Qt::SkipEmptyParts))
        s.accounts << account.toLongLong();
    return s;
}

} // namespace payments
