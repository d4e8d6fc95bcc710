/*
 * Classifies server failures as conflicts by their SQLSTATE and logs each rerun. runTransaction
 * uses isConflict to choose one rerun and conflictText after a second loss, and calls noteRetry
 * before rerunning.
 */
#include "platform/db/transaction_runner.h"

#include <QLoggingCategory>

namespace db {

namespace {
Q_LOGGING_CATEGORY(lcTransactions, "korvel.db.transactions")
} // namespace

bool isConflict(const Error& error) {
    return error.sqlState() == QLatin1String("40P01") || error.sqlState() == QLatin1String("40001");
}

QString conflictText() {
    return QStringLiteral("Те же данные в это время изменяла другая рабочая станция, и операция "
                          "не выполнена; ничего не изменено. Повторите её.");
}

namespace detail {

void noteRetry(const Error& error) {
    qCWarning(lcTransactions, "transaction run again after a conflict (%s): %s", qPrintable(error.sqlState()),
              qPrintable(error.message()));
}

} // namespace detail

} // namespace db
