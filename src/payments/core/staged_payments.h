// Payments of a bank file staged in a temporary table of the import's transaction: moved into the
// register in bulk, each payer's paid sum raised by the payer's total.
#pragma once

#include "platform/money/money.h"

#include <QList>
#include <QString>
#include <optional>

namespace db {
class Session;
}

namespace payments {

namespace sql {

// The staging table lives in the session's own temporary schema and is dropped with the end of
// the transaction that created it, committed or not: nothing is shared between workstations,
// nothing needs a right beyond creating temporary tables, and a killed import leaves nothing.
// Each row keeps the line of the file it came from, and gets the number of its payment row before
// the transfer, so that the payment and its key are written from the same staged row.
inline const QString kCreateStaging = QStringLiteral(
    "create temporary table staged_payments (id_abonenta bigint not null, data_platega date not null, "
    "summa_platega numeric(1000,2) not null, prizn character varying(100), line integer not null, "
    "oplata_id integer) on commit drop");

// Rows reach the staging table as COPY data, never as SQL text.
inline const QString kCopyIntoStaging = QStringLiteral(
    "COPY pg_temp.staged_payments (id_abonenta, summa_platega, data_platega, prizn, line) FROM STDIN");

// The payment rows' numbers drawn from the register's own sequence, in the order of the lines.
inline const QString kNumberStagedPayments = QStringLiteral(
    "update pg_temp.staged_payments s set oplata_id = n.id from (select line, "
    "nextval(pg_get_serial_sequence('korvel.oplata', 'oplata_id')) as id from (select line from "
    "pg_temp.staged_payments order by line) l) n where n.line = s.line");

inline const QString kInsertStagedPayments = QStringLiteral(
    "insert into korvel.oplata (oplata_id, id_abonenta, data_platega, summa_platega, prizn) SELECT "
    "oplata_id, id_abonenta, data_platega, summa_platega, prizn FROM pg_temp.staged_payments");

// The key of each line, "bank-file:<the file's record>:<line>", beside its payment.
inline const QString kInsertStagedKeys = QStringLiteral(
    "insert into korvel.payment_keys (key, oplata_id, id_abonenta, summa_platega, data_platega, prizn, "
    "id_reestr, line) select 'bank-file:' || cast(:id_reestr as integer) || ':' || line, oplata_id, "
    "id_abonenta, summa_platega, data_platega, prizn, cast(:id_reestr as integer), line from "
    "pg_temp.staged_payments");

// What the keys of one file's record say was recorded: the payments, their total and payers.
inline const QString kRecordedOfFile = QStringLiteral(
    "select count(*), coalesce(sum(summa_platega), 0)::text, coalesce(string_agg(distinct "
    "id_abonenta::text, ','), ''), exists (select 1 from korvel.reestr where id_reestr = "
    "cast(:id_reestr as integer)) from korvel.payment_keys where id_reestr = cast(:id_reestr as integer)");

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
    // Appends rows in COPY text format (account, amount, date, place, line of the file per row;
    // each line once).
    void stage(const QByteArray& copyData);

    struct Summary {
        int count = 0;
        money::Money total;
        QList<qint64> accounts; // the payers
    };
    // Moves the staged rows into the register, each with its key made of the file's record
    // `fileRecord` (korvel.reestr.id_reestr, written in the same transaction) and its line, and
    // raises the paid sums. Throws db::Error when the server refuses (an account no subscriber
    // has, a paid sum beyond its column); nothing of the transfer stays then.
    Summary transfer(qint64 fileRecord);

    // What the keys of the file's record `fileRecord` say was recorded, for a transfer whose
    // COMMIT lost its answer: nullopt when nothing of it is in the register (neither a key nor
    // the file's record).
    std::optional<Summary> recorded(qint64 fileRecord);

private:
    db::Session& m_session;
};

} // namespace payments
