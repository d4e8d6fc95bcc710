// The tests a subscriber passes before it is stored, in the order the operator is told about them.
#pragma once

#include <QString>

namespace subscribers {

// What the subscriber window shows when "+" is pressed: the texts of its boxes and fields.
struct SubscriberInput {
    QString city;
    QString street;
    QString house;
    QString entrance;
    QString apartment;
    QString fio;
    QString tariff;
    QString benefit;
};

class SubscriberChecks {
public:
    // Registration with the address chosen in the window: the message of the first missing
    // choice or field (city, street, house, entrance, apartment, name, tariff, benefit), or an
    // empty text. The building is not tested.
    static QString firstMissing(const SubscriberInput& input);
    // Storing a new subscriber of the current entrance or a changed one: only the benefit is
    // tested; its message, or an empty text.
    static QString missingForStore(const SubscriberInput& input);

    static const QString kStoreFailed; // the benefit is missing
    static const QString kStored;      // a registration succeeded
    static const QString kDuplicate;   // the database refused the subscriber
    static const QString kChangedElsewhere;
    static const QString kNotInMainList; // the contract's subscriber cannot be made current
};

} // namespace subscribers
