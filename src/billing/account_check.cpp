// The check of the register's balances against the account journal, done by the database.
#include "billing/account_check.h"

#include "platform/db/session.h"

namespace billing {

namespace {

// When no account is given, the parameter is bound as NULL; the cast gives it a type even then.
const QString kDifferences = QStringLiteral("select id_abonenta, item, stored, journal from "
                                            "korvel.account_journal_differences(cast(:account as bigint))");

// A NULL value reads as "пусто", so it is not confused with empty text.
QString shown(const QString& value) {
    return value.isNull() ? QStringLiteral("пусто") : value;
}

} // namespace

QList<JournalDifference> journalDifferences(db::Session& session, std::optional<qint64> account) {
    const db::Result r =
        session.read(kDifferences, {{QStringLiteral("account"), account ? QVariant(*account) : QVariant()}});
    QList<JournalDifference> list;
    list.reserve(r.rowCount());
    for (int row = 0; row < r.rowCount(); ++row) {
        JournalDifference d;
        d.account = r.value(row, 0).toLongLong();
        d.item = r.value(row, 1).toString();
        // A NULL column stays a null QString, which differenceLine then prints as "пусто".
        d.stored = r.value(row, 2).isNull() ? QString() : r.text(row, 2);
        d.journal = r.value(row, 3).isNull() ? QString() : r.text(row, 3);
        list << d;
    }
    return list;
}

QString differenceLine(const JournalDifference& d) {
    // A "journal" row carries no values, only the account.
    if (d.item == QLatin1String("journal"))
        return QStringLiteral("л/с %1: нет журнала счета").arg(d.account);
    return QStringLiteral("л/с %1: %2 %3, по журналу %4")
        .arg(d.account)
        .arg(d.item, shown(d.stored), shown(d.journal));
}

} // namespace billing
