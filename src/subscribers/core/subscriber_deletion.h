// Deleting a subscriber with its payments of the current register and its disconnection row.
#pragma once

#include <QtGlobal>

namespace db {
class Session;
}

namespace subscribers {

class SubscriberDeletion {
public:
    // Deletes the subscriber's payments (archived ones are elsewhere and stay), its row of the
    // disconnection scratch table and the subscriber, in one transaction. Returns false, with
    // everything left in place, when the database refuses, and what the operator is told in
    // *refusal: refusalMessage() while a request still refers to the subscriber, or
    // paidMeanwhileMessage() when another workstation recorded a payment of the subscriber while
    // the deletion ran (a passing cause: the deletion may be tried again). Other failures throw
    // db::Error, also with nothing changed.
    static bool remove(db::Session& session, qint64 account, QString* refusal = nullptr);

    static const QString& refusalMessage();
    static const QString& paidMeanwhileMessage();
};

} // namespace subscribers
