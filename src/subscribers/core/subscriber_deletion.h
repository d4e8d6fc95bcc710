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
    // everything left in place, when the database refuses (a request still refers to the
    // subscriber). Other failures throw db::Error, also with nothing changed.
    static bool remove(db::Session& session, qint64 account);

    static const QString& refusalMessage();
};

} // namespace subscribers
