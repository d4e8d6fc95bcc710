// Payments of a bank file staged in a temporary table of the import's transaction: moved into the
// register in bulk, each payer's paid sum raised by the payer's total.
#pragma once

#include "platform/money/money.h"

#include <QList>
#include <QString>

namespace db {
class Session;
}

namespace payments {

namespace sql {

// The staging table lives in the session's own temporary schema and is dropped with the end of
// the transaction that created it, committed or not: nothing is shared between workstations,
// nothing needs a right beyond creating temporary tables, and a killed import leaves nothing.
inline const QString kCreateStaging = QStringLiteral(
    "create temporary table staged_payments (id_abonenta bigint not null, data_platega date not null, "
    "summa_platega numeric(1000,2) not null, prizn character varying(100)) on commit drop");

// Rows reach the staging table as COPY data, never as SQL text.
inline const QString kCopyIntoStaging = QStringLiteral(
    "COPY pg_temp.staged_payments (id_abonenta, summa_platega, data_platega, prizn) FROM STDIN");

inline const QString kInsertStagedPayments =
    QStringLiteral("insert into korvel.oplata (id_abonenta, data_platega, summa_platega, prizn) SELECT "
                   "id_abonenta, data_platega, summa_platega, prizn FROM pg_temp.staged_payments");

inline const QString kStagedSummary =
    QStringLiteral("select count(*), coalesce(sum(summa_platega), 0)::text from pg_temp.staged_payments");

} // namespace sql

// The bulk counterpart of PaymentRecorder::recordPayment for the bank import: set statements in
// the database, "summa = summa + the payer's total" on the value stored at that moment. The
// import runs it inside its own transaction, which also records the file, so the payments, the
// raised sums and the file's record stand or fall together.
class StagedPayments {
public:
    explicit StagedPayments(db::Session& session) : m_session(session) {}

    // Creates the empty staging table. Only inside a transaction (throws std::logic_error
    // otherwise): the table ends with it.
    void createStaging();
    // Appends rows in COPY text format (account, amount, date, place per row).
    void stage(const QByteArray& copyData);

    struct Summary {
        int count = 0;
        money::Money total;
        QList<qint64> accounts; // the payers
    };
    // Moves the staged rows into the register and raises the paid sums. Throws db::Error when
    // the server refuses (an account no subscriber has, a paid sum beyond its column); nothing
    // of the transfer stays then.
    Summary transfer();

private:
    db::Session& m_session;
};

} // namespace payments
