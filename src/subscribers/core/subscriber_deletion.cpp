// A subscriber's deletion as one unit of work.
#include "subscribers/core/subscriber_deletion.h"

#include "platform/db/error.h"
#include "platform/db/session.h"
#include "subscribers/core/subscriber_statements.h"

#include <QString>

namespace subscribers {

const QString& SubscriberDeletion::refusalMessage() {
    static const QString text =
        QStringLiteral(" Удаление данного абонента невозможно!\n Обратитесь к администратору! ");
    return text;
}

const QString& SubscriberDeletion::paidMeanwhileMessage() {
    static const QString text =
        QStringLiteral("Абонент не удалён: пока шло удаление, на другом рабочем месте записали его оплату.\n"
                       "Проверьте оплату и, если абонента всё же нужно удалить, удалите его ещё раз.");
    return text;
}

bool SubscriberDeletion::remove(db::Session& session, qint64 account, QString* refusal) {
    const db::Params p{{QStringLiteral("id_abonenta"), account}};
    db::Transaction transaction(session);
    try {
        session.exec(sql::kDeletePayments, p);
        session.exec(sql::kDeleteSubscriber, p);
    } catch (const db::Error& e) {
        if (e.isForeignKeyViolation()) {
            // The payments went first in this transaction: a payment that still refers to the
            // subscriber came in from another workstation meanwhile.
            if (refusal)
                *refusal = e.constraintName() == QLatin1String("oplata_id_abonenta_fkey")
                               ? paidMeanwhileMessage()
                               : refusalMessage();
            return false; // rolled back by the guard
        }
        throw;
    }
    session.note(db::Topic::Subscribers, account);
    transaction.commit();
    return true;
}

} // namespace subscribers
