// Payments of a bank file staged in korvel.oplatar<N>, moved into the register in bulk.
#include "payments/staged_payments.h"

#include "platform/db/session.h"

#include <stdexcept>

namespace payments {

StagedPayments::Summary StagedPayments::transfer() {
    if (!m_session.inTransaction())
        throw std::logic_error("staged payments are moved inside the import's transaction");
    m_session.exec(sql::insertStagedPayments(m_number));
    m_session.execScript(sql::createPayerSums(m_number));
    m_session.exec(sql::addPayerSums(m_number));
    const db::Result summary = m_session.exec(sql::stagedSummary(m_number));
    Summary s;
    s.count = int(summary.value(0, 0).toLongLong());
    s.total = model::Money::parse(summary.text(0, 1)).value_or(model::Money());
    return s;
}

} // namespace payments
