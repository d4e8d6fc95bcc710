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

bool sameMoney(const QVariant& a, const QVariant& b) {
    if (a.isNull() || !a.isValid() || b.isNull() || !b.isValid())
        return (a.isNull() || !a.isValid()) == (b.isNull() || !b.isValid());
    return money::Money::fromDouble(a.toDouble()) == money::Money::fromDouble(b.toDouble());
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
        m_session.exec(sql::kSubscriberMoneyForUpdate, {{QStringLiteral("id_abonenta"), account}});
    if (stored.rowCount() == 0)
        return Outcome::ChangedElsewhere;
    QStringList changed;
    for (const QString& field : moneyFields()) {
        if (sameMoney(values.value(field), read.value(field)))
            continue;
        if (!sameMoney(stored.value(0, field), read.value(field)))
            return Outcome::ChangedElsewhere;
        changed << field;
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
