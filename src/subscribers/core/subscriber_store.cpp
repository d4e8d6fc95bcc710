// Registration and change of subscribers.
#include "subscribers/core/subscriber_store.h"

#include "billing/balance_writer.h"
#include "platform/db/error.h"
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

bool isBlank(const QVariant& v) {
    return isAbsent(v) || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// An amount of the values: nothing for NULL; a value that is no amount to the kopeck is refused
// as the server would refuse it.
std::optional<money::Money> amountOf(const SubscriberValues& values, const QString& field) {
    const QVariant v = values.value(field);
    if (isAbsent(v))
        return std::nullopt;
    if (const std::optional<money::Money> m = db::exactMoney(v))
        return m;
    // A number handed over as a double goes as the text the server would have been sent.
    if (v.typeId() == QMetaType::Double)
        if (const std::optional<QByteArray> text = db::parameterText(v))
            if (const std::optional<money::Money> m = db::toMoney(QString::fromLatin1(*text)))
                return m;
    throw db::Error(QStringLiteral("Сумма \"%1\" в поле %2 не прочитана").arg(v.toString(), field));
}

// A whole number of days: nothing for NULL or blank.
std::optional<qint64> daysOf(const SubscriberValues& values, const QString& field) {
    const QVariant v = values.value(field);
    if (isBlank(v))
        return std::nullopt;
    bool ok = false;
    const qint64 days = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        throw db::Error(QStringLiteral("Число \"%1\" в поле %2 не прочитано").arg(v.toString(), field));
    return days;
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
    billing::OpeningBalances opening;
    opening.paid = amountOf(values, QStringLiteral("summa"));
    opening.paidOutside = amountOf(values, QStringLiteral("summa2"));
    opening.debt = amountOf(values, QStringLiteral("dolg"));
    opening.disconnectedDays = daysOf(values, QStringLiteral("d_otkl"));
    opening.chargeStart = values.value(QStringLiteral("data_zakld")).toDate();
    // The row and its opening balances stand or fall together.
    db::Transaction transaction(m_session);
    const db::Result r =
        m_session.exec(statement + QStringLiteral(" RETURNING id_abonenta"), bindingsFor(statement, values));
    const qint64 account = r.scalar().toLongLong();
    billing::BalanceWriter(m_session).setOpeningBalances(account, opening);
    m_session.note(db::Topic::Subscribers, account);
    transaction.commit();
    return account;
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
        // The mailing date is not the window's: a notice mailed meanwhile stops no change.
        if (!read.contains(field) || field == QLatin1String("data_rassilki"))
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
    // The charge start and the disconnected days first: the days of a disconnection this change
    // ends are read from the row before the statement below writes otkl and data_otkl.
    billing::BalanceWriter writer(m_session);
    writer.setChargeStartAndDays(account, values.value(QStringLiteral("data_zakld")).toDate(),
                                 daysOf(values, QStringLiteral("d_otkl")),
                                 values.value(QStringLiteral("otkl")).toBool(),
                                 values.value(QStringLiteral("data_otkl")).toDate());
    m_session.exec(sql::kSubscriberModify, bindingsFor(sql::kSubscriberModify, values));
    for (const QString& field : changed) {
        // An emptied amount is stored as 0, as a new subscriber starts.
        const std::optional<money::Money> amount = amountOf(values, field);
        if (field == QLatin1String("summa"))
            writer.setPaidSum(account, amount);
        else if (field == QLatin1String("dolg"))
            writer.setDebt(account, amount);
        else
            writer.setPaidOutsideCharge(account, amount);
    }
    m_session.note(db::Topic::Subscribers, account);
    transaction.commit();
    return Outcome::Stored;
}

} // namespace subscribers
