// Storing subscribers: registration, a change of an existing subscriber, the disconnection scratch row.
#pragma once

#include <QVariant>
#include <QVariantMap>

namespace db {
class Session;
}

namespace subscribers {

// Field values of a subscriber (columns of korvel.abonenti by name; invalid for NULL).
using SubscriberValues = QVariantMap;

class SubscriberStore {
public:
    enum class Outcome {
        Stored,
        // The subscriber's row no longer holds what the window read when editing began (another
        // workstation stored a change, a tariff change closed its period, a payment was recorded
        // while the operator changed the paid sum), or the subscriber is gone: nothing was written.
        ChangedElsewhere,
    };

    explicit SubscriberStore(db::Session& session) : m_session(session) {}

    // Registers a subscriber with the insert statement of the workstation's choice: with the
    // account number typed by the operator, or numbered by the database. An empty d_otkl is
    // stored as 0; a disconnected apartment without a date is disconnected from today (the
    // server's date). Returns the account number. A refusal (duplicate account or apartment)
    // throws db::Error and stores nothing.
    qint64 insert(const SubscriberValues& values, bool accountTyped);

    // Stores a change of subscriber `account`. `read` holds the row the window read when the change
    // began (every column). The stored row is locked and compared with it column by column: any
    // difference refuses the change as a whole, except in a money column (summa, dolg, summa2)
    // that `values` leaves as read, which is then not written at all, so that payments recorded
    // meanwhile are kept. Every other column is written as given; d_otkl also receives the days
    // of the stored disconnection when this change ends it; a money column is written only when
    // the operator changed it. One transaction. Throws db::Error on a refusal.
    Outcome modify(qint64 account, const SubscriberValues& values, const SubscriberValues& read);

    // The three money columns.
    static const QStringList& moneyFields();

private:
    db::Session& m_session;
};

} // namespace subscribers
