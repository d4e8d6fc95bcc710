// The card's one query.
#include "subscribers/core/subscriber_lookup.h"

#include "model/charge_statements.h"
#include "platform/db/session.h"

namespace subscribers {

QString SubscriberLookup::statement(bool inArrears, int months) {
    using model::ChargeStatements;
    return ChargeStatements::noticeColumns() +
           ChargeStatements::from(inArrears ? model::ChargingMode::InArrears : model::ChargingMode::InAdvance,
                                  months) +
           QStringLiteral(
               " where fio = :fio or id_abonenta = :id_abonenta order by (fio = :fio) is true desc "
               "limit 1");
}

db::Result SubscriberLookup::find(db::Session& session, const QString& text, bool inArrears, int months) {
    // The account number only when the text is one exactly as it is shown.
    bool isNumber = false;
    const qint64 account = text.toLongLong(&isNumber);
    QVariant id;
    if (isNumber && QString::number(account) == text)
        id = account;
    return session.exec(statement(inArrears, months),
                        {{QStringLiteral("fio"), text}, {QStringLiteral("id_abonenta"), id}});
}

} // namespace subscribers
