// Payments of a bank file staged in korvel.oplatar<N>: moved into the register in bulk, each
// payer's paid sum raised by the payer's total.
#pragma once

#include "platform/money/money.h"

#include <QString>

namespace db {
class Session;
}

namespace payments {

namespace sql {

inline QString insertStagedPayments(int n) {
    return QStringLiteral(
               "insert into korvel.oplata (id_abonenta, data_platega, summa_platega, prizn) SELECT "
               "id_abonenta, data_platega, summa_platega, prizn FROM korvel.oplatar%1;")
        .arg(n);
}

inline QString createPayerSums(int n) {
    return QStringLiteral(
               "CREATE OR REPLACE VIEW korvel.d_oplatar%1 AS SELECT id_abonenta, SUM(summa_platega)AS "
               "summm FROM korvel.oplatar%1 GROUP BY id_abonenta; ALTER TABLE korvel.d_oplatar%1 OWNER "
               "TO postgres;")
        .arg(n);
}

inline QString addPayerSums(int n) {
    return QStringLiteral(
               "UPDATE korvel.abonenti SET summa = summa+korvel.d_oplatar%1.summm FROM korvel.d_oplatar%1 "
               "WHERE korvel.abonenti.id_abonenta = korvel.d_oplatar%1.id_abonenta; ")
        .arg(n);
}

inline QString stagedSummary(int n) {
    return QStringLiteral("select count(*), coalesce(sum(summa_platega), 0)::text from korvel.oplatar%1")
        .arg(n);
}

} // namespace sql

// The bulk counterpart of PaymentRecorder::recordPayment for the bank import: set statements in
// the database, "summa = summa + the payer's total" on the value stored at that moment, as one
// unit of work. The import calls it inside its own transaction, which also records the file and
// empties the staging table, so the payments, the raised sums and the file's record stand or
// fall together.
class StagedPayments {
public:
    StagedPayments(db::Session& session, int stagingNumber) : m_session(session), m_number(stagingNumber) {}

    struct Summary {
        int count = 0;
        money::Money total;
    };
    // Throws db::Error when the server refuses (an account no subscriber has, a paid sum beyond
    // its column); nothing of the transfer stays then.
    Summary transfer();

private:
    db::Session& m_session;
    int m_number;
};

} // namespace payments
