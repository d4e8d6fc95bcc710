// The debtors list read without a window.
#include "debts/core/debtor_list.h"

#include "platform/db/session.h"

namespace debts {

DebtorList readDebtors(db::Session& session, const DebtorQuery& query) {
    DebtorList out;
    out.rows = session.read(query.sql, query.params);
    out.count = out.rows.rowCount();
    const int xxx = out.rows.columnIndex(QStringLiteral("xxx"));
    for (int r = 0; r < out.count; ++r) {
        // A row whose xxx reads as no amount adds nothing to total, though count still includes
        // it, so count can exceed the rows summed.
        const auto debt = out.rows.money(r, xxx);
        if (debt)
            out.total += *debt;
    }
    return out;
}

} // namespace debts
