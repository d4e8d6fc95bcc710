// The card's one query.
#include "subscribers/core/subscriber_lookup.h"

#include "billing/charge_statements.h"
#include "platform/db/session.h"

namespace subscribers {

namespace {

// Builds the notice columns followed by the FROM clause for the charging mode and the months per
// notice. Each statement then appends its own where clause.
QString columns(bool inArrears, int months) {
    using billing::ChargeStatements;
    return ChargeStatements::noticeColumns() +
           ChargeStatements::from(
               inArrears ? billing::ChargingMode::InArrears : billing::ChargingMode::InAdvance, months);
}

} // namespace

QString SubscriberLookup::byNameStatement(bool inArrears, int months) {
    return columns(inArrears, months) + QStringLiteral(" where fio = :fio limit 1");
}

QString SubscriberLookup::byAccountStatement(bool inArrears, int months) {
    return columns(inArrears, months) + QStringLiteral(" where id_abonenta = :id_abonenta");
}

db::Result SubscriberLookup::find(db::Session& session, const QString& text, bool inArrears, int months) {
    db::Result byName = session.read(byNameStatement(inArrears, months), {{QStringLiteral("fio"), text}});
    // A name match wins even when the text is also a number. Only an empty result lets the text be
    // tried as an account.
    if (byName.rowCount() > 0)
        return byName;
    // The account number only when the text is one exactly as it is shown.
    bool isNumber = false;
    const qint64 account = text.toLongLong(&isNumber);
    // The text must print back unchanged. "0042" parses to 42 but prints "42", so it is not tried
    // as an account, and the empty name result is returned.
    if (!isNumber || QString::number(account) != text)
        return byName;
    // The account is bound as a qint64 parameter, not pasted into the statement text.
    return session.read(byAccountStatement(inArrears, months), {{QStringLiteral("id_abonenta"), account}});
}

} // namespace subscribers
