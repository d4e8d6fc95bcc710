// The card's one query.
#include "subscribers/core/subscriber_lookup.h"

#include "platform/db/session.h"

namespace subscribers {

QString SubscriberLookup::statement(bool inArrears, int months) {
    const QString m = QStringLiteral("((100*znachenie-znachl*znachenie)/100)");
    const QString n = QString::number(months);
    const QString someValue = QStringLiteral("(") + m + QStringLiteral("*") + n + QStringLiteral(")");
    const QString debt = m + QStringLiteral("*mesrab-summa+dolg");
    QString columns = QStringLiteral("select *, ") + someValue + QStringLiteral(" as some_value, ");
    if (inArrears)
        columns += debt + QStringLiteral(" - ") + someValue + QStringLiteral(" as xxx, (") + debt +
                   QStringLiteral(") as kopl, (") + debt + QStringLiteral(")+ 1000000000 as koplsh, ");
    else
        columns += debt + QStringLiteral(" as xxx, (") + debt + QStringLiteral(")+ ") + someValue +
                   QStringLiteral(" as kopl, (") + debt + QStringLiteral(")+ ") + someValue +
                   QStringLiteral("+1000000000 as koplsh, ");
    return columns + QStringLiteral("(summa+summa2) as ssumma from korvel.d_abonenta where fio = :fio or "
                                    "id_abonenta = :id_abonenta order by (fio = :fio) is true desc limit 1");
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
