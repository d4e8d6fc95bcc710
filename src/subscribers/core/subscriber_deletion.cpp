// A subscriber's deletion as one unit of work.
#include "subscribers/core/subscriber_deletion.h"

#include "platform/db/error.h"
#include "platform/db/session.h"
#include "subscribers/core/subscriber_statements.h"

namespace subscribers {

const QString& SubscriberDeletion::refusalMessage() {
    static const QString text =
        QStringLiteral(" Удаление данного абонента невозможно!\n Обратитесь к администратору! ");
    return text;
}

bool SubscriberDeletion::remove(db::Session& session, qint64 account) {
    const db::Params p{{QStringLiteral("id_abonenta"), account}};
    db::Transaction transaction(session);
    try {
        session.exec(sql::kDeletePayments, p);
        session.exec(sql::kDeleteSubscriber, p);
    } catch (const db::Error& e) {
        if (e.isForeignKeyViolation())
            return false; // rolled back by the guard
        throw;
    }
    session.note(QStringLiteral("subscribers"), account);
    transaction.commit();
    return true;
}

} // namespace subscribers
