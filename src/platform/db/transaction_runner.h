// Running a unit of work as one transaction, once more when the server gave it up in a conflict.
#pragma once

#include "platform/db/error.h"
#include "platform/db/session.h"

#include <QString>
#include <type_traits>
#include <utility>

namespace db {

// A deadlock (40P01) or a serialization failure (40001): the server rolled the whole transaction
// back, so running it again from the start is safe.
bool isConflict(const Error& error);

// What the operator is told when a unit of work lost such a conflict twice.
QString conflictText();

namespace detail {
// Logs that the transaction is run again (category "korvel.db.transactions", a warning).
void noteRetry(const Error& error);
} // namespace detail

// Runs `work` inside a transaction and commits it; returns what `work` returns. When the
// transaction (the work or its commit) fails with a conflict, nothing of it was committed and it
// is run once more from the start; a second conflict throws Error with conflictText() and the
// server's SQLSTATE. Every other failure is thrown as it came, after the rollback. Inside an
// open transaction of the session the work is a savepoint of it and is not run again (the outer
// unit lost its locks too and has to start over itself).
template <typename Work> auto runTransaction(Session& session, Work&& work) -> std::invoke_result_t<Work&> {
    using Value = std::invoke_result_t<Work&>;
    const bool outermost = session.transactionDepth() == 0 && !session.inTransaction();
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction transaction(session);
            if constexpr (std::is_void_v<Value>) {
                work();
                transaction.commit();
                return;
            } else {
                Value value = work();
                transaction.commit();
                return value;
            }
        } catch (const Error& e) {
            if (!outermost || !isConflict(e))
                throw;
            if (attempt >= 2)
                throw Error(conflictText(), e.sqlState(), e.constraintName());
            detail::noteRetry(e);
        }
    }
}

} // namespace db
