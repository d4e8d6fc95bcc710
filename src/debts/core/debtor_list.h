// The debtors list read without a window: its rows, their number and their total debt.
#pragma once

#include "debts/core/debt_statements.h"
#include "platform/db/result.h"
#include "platform/money/money.h"

namespace db {
class Session;
}

namespace debts {

struct DebtorList {
    db::Result rows;
    int count = 0;
    money::Money total; // the debts xxx summed, to the kopeck
};

// Runs the statement. Throws db::Error.
DebtorList readDebtors(db::Session& session, const DebtorQuery& query);

} // namespace debts
