// The tables payments live in: the payment register and every archive of it.
#pragma once

#include <QDate>
#include <QString>
#include <QVector>

namespace db {
class Session;
}

namespace accountbook {

// One table of payment rows: the register itself (no archive name) or an archive.
struct PaymentTable {
    QString table;             // the table's name in the schema korvel: oplata, oplata11_2016
    QString archive;           // the archive's name (11_2016); empty for the register
    QDate month;               // the first day of the archive's month; invalid for the register
    bool hasRecordedAt = true; // false for an archive made without the column recorded_at

    bool isRegister() const { return archive.isEmpty(); }
};

// The register and every archive listed in korvel.spisarh whose table exists, oldest archive
// first. A list entry that is no archive name (the names become part of table names) or whose
// table is gone is left out. Throws db::Error.
QVector<PaymentTable> paymentTables(db::Session& session);

// The archives whose payments may fall on or after the day: every archive made in that day's
// month or later (an archive holds the payments recorded before it was made) and the register.
QVector<PaymentTable> paymentTablesSince(const QVector<PaymentTable>& tables, const QDate& day);

// "select <columns>, '<archive>' as archive from korvel.<table> where <condition> union all ..."
// over the tables, in their order. The condition may use named parameters; the archive column
// is empty for the register. A column recorded_at is NULL for a table without one.
QString paymentsUnion(const QVector<PaymentTable>& tables, const QString& columns, const QString& condition);

} // namespace accountbook
