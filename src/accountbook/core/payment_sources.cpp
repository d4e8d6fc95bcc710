// The tables payments live in.
#include "accountbook/core/payment_sources.h"

#include "payments/core/payment_archiver.h"
#include "platform/db/session.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace accountbook {

namespace {

// Every archive name of the list whose table exists. A text of the wrong form is never handed to
// to_regclass: it is no archive of ours, and the names here become part of a statement.
// Whether each has the time its payments were recorded (an archive made by an older workstation
// has not).
const QString kArchiveTables = QStringLiteral(
    "select distinct s.imy, exists (select 1 from pg_attribute a where a.attrelid = "
    "to_regclass('korvel.oplata' "
    "|| s.imy) and a.attname = 'recorded_at' and not a.attisdropped) as recorded from korvel.spisarh s "
    "where s.imy ~ '^[0-9]{1,2}_[0-9]{4}$' and to_regclass('korvel.oplata' || s.imy) is not null");

QDate monthOf(const QString& archive) {
    const int cut = archive.indexOf(QLatin1Char('_'));
    return QDate(archive.mid(cut + 1).toInt(), archive.left(cut).toInt(), 1);
}

} // namespace

QVector<PaymentTable> paymentTables(db::Session& session) {
    QVector<PaymentTable> archives;
    const db::Result rows = session.read(kArchiveTables);
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString name = rows.text(r, 0);
        if (!payments::PaymentArchiver::isArchiveName(name) || !monthOf(name).isValid())
            continue;
        archives.append({QStringLiteral("oplata") + name, name, monthOf(name), rows.value(r, 1).toBool()});
    }
    std::sort(archives.begin(), archives.end(),
              [](const PaymentTable& a, const PaymentTable& b) { return a.month < b.month; });
    archives.append({QStringLiteral("oplata"), QString(), QDate()});
    return archives;
}

QVector<PaymentTable> paymentTablesSince(const QVector<PaymentTable>& tables, const QDate& day) {
    QVector<PaymentTable> out;
    const QDate month(day.year(), day.month(), 1);
    for (const PaymentTable& t : tables)
        if (t.isRegister() || t.month >= month)
            out.append(t);
    return out;
}

QString paymentsUnion(const QVector<PaymentTable>& tables, const QString& columns, const QString& condition) {
    QStringList parts;
    static const QRegularExpression recordedAt(QStringLiteral("\\brecorded_at\\b"));
    for (const PaymentTable& t : tables) {
        QString own = columns;
        if (!t.hasRecordedAt)
            own.replace(recordedAt, QStringLiteral("cast(null as timestamptz) as recorded_at"));
        parts << QStringLiteral("select %1, '%2' as archive from korvel.%3 where %4")
                     .arg(own, t.archive, t.table, condition);
    }
    return parts.join(QStringLiteral(" union all "));
}

} // namespace accountbook
