// Payments of a bank file staged in korvel.oplatar<N>, moved into the register in bulk.
#include "payments/core/staged_payments.h"

#include "platform/db/session.h"

namespace payments {

StagedPayments::Summary StagedPayments::transfer() {
    db::Transaction transaction(m_session);
    m_session.exec(sql::insertStagedPayments(m_number));
    m_session.execScript(sql::createPayerSums(m_number));
    m_session.exec(sql::addPayerSums(m_number));
    const db::Result summary = m_session.exec(sql::stagedSummary(m_number));
    Summary s;
    s.count = int(summary.value(0, 0).toLongLong());
    s.total = money::Money::fromDecimal(summary.text(0, 1).toLatin1()).value_or(money::Money());
    transaction.commit();
    return s;
}

} // namespace payments
