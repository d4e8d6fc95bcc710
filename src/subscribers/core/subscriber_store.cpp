// Registration and change of subscribers.
#include "subscribers/core/subscriber_store.h"

#include "platform/db/params.h"
#include "platform/db/session.h"
#include "platform/money/money.h"
#include "subscribers/core/subscriber_statements.h"

#include <QDate>
#include <QStringList>

namespace subscribers {

namespace {

// Exactly the parameters the statement names, taken from the values (NULL when absent).
db::Params bindingsFor(const QString& sql, const SubscriberValues& values) {
    db::Params p;
    for (const QString& name : db::translateNamedParameters(sql).names)
        p.insert(name, values.value(name));
    return p;
}

bool isAbsent(const QVariant& v) {
    return v.isNull() || !v.isValid();
}

bool sameMoney(const QVariant& a, const QVariant& b) {
    if (isAbsent(a) || isAbsent(b))
        return isAbsent(a) == isAbsent(b);
    const std::optional<money::Money> x = db::toMoney(a), y = db::toMoney(b);
    if (x && y)
        return *x == *y;
    return a.toString() == b.toString(); // a text that is no amount equals only itself
}

// Two values of one column as the data layer gives them (the same conversion on both sides).
bool sameValue(const QVariant& a, const QVariant& b) {
    if (isAbsent(a) || isAbsent(b))
        return isAbsent(a) == isAbsent(b);
    return a == b || a.toString() == b.toString();
}

} // namespace

const QStringList& SubscriberStore::moneyFields() {
    static const QStringList fields{QStringLiteral("summa"), QStringLiteral("dolg"),
                                    QStringLiteral("summa2")};
    return fields;
}

qint64 SubscriberStore::insert(const SubscriberValues& given, bool accountTyped) {
    SubscriberValues values = given;
    if (values.value(QStringLiteral("d_otkl")).isNull())
        values.insert(QStringLiteral("d_otkl"), 0);
    if (values.value(QStringLiteral("otkl")).toBool() && values.value(QStringLiteral("data_otkl")).isNull())
        values.insert(QStringLiteral("data_otkl"), m_session.exec(sql::kServerDate).scalar());
    const QString& statement = accountTyped ? sql::kSubscriberInsertWithAccount : sql::kSubscriberInsert;
    const db::Result r =
        m_session.exec(statement + QStringLiteral(" RETURNING id_abonenta"), bindingsFor(statement, values));
    return r.scalar().toLongLong();
}

SubscriberStore::Outcome SubscriberStore::modify(qint64 account, const SubscriberValues& given,
                                                 const SubscriberValues& read) {
    SubscriberValues values = given;
    values.insert(QStringLiteral("id_abonenta"), account);
    if (!values.value(QStringLiteral("otkl")).toBool())
        values.insert(QStringLiteral("data_otkl"), QVariant());
    else if (values.value(QStringLiteral("data_otkl")).isNull())
        values.insert(QStringLiteral("data_otkl"), m_session.exec(sql::kServerDate).scalar());
    if (values.value(QStringLiteral("otkl")).isNull())
        values.insert(QStringLiteral("otkl"), false);

    db::Transaction transaction(m_session);
    const db::Result stored =
        m_session.exec(sql::kSubscriberForUpdate, {{QStringLiteral("id_abonenta"), account}});
    if (stored.rowCount() == 0)
        return Outcome::ChangedElsewhere;
    // Every column must still hold what the window read, or the window's values would undo the
    // other change (a tariff change's new start date, another workstation's new name). The one
    // exception is a money column this change leaves alone: it is not written, so a payment
    // recorded meanwhile (summa = summa + amount) stays and does not stop the change.
    QStringList changed;
    for (int c = 0; c < stored.columnCount(); ++c) {
        const QString field = stored.columnName(c);
        if (!read.contains(field))
            continue;
        const QVariant now = stored.value(0, c);
        if (moneyFields().contains(field)) {
            if (sameMoney(values.value(field), read.value(field)))
                continue;
            if (!sameMoney(now, read.value(field)))
                return Outcome::ChangedElsewhere;
            changed << field;
        } else if (!sameValue(now, read.value(field))) {
            return Outcome::ChangedElsewhere;
        }
    }
    m_session.exec(sql::kSubscriberModify, bindingsFor(sql::kSubscriberModify, values));
    for (const QString& field : changed) {
        const QString& statement = field == QLatin1String("summa")  ? sql::kSubscriberSetSumma
                                   : field == QLatin1String("dolg") ? sql::kSubscriberSetDolg
                                                                    : sql::kSubscriberSetSumma2;
        // An emptied amount is stored as 0, as a new subscriber starts.
        if (values.value(field).isNull())
            values.insert(field, 0);
        m_session.exec(statement, bindingsFor(statement, values));
    }
    transaction.commit();
    return Outcome::Stored;
}

} // namespace subscribers
