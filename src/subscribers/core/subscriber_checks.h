// The tests a subscriber passes before it is stored, in the order the operator is told about them.
#pragma once

#include <QString>
#include <QVariantMap>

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
    // The message for the first of the money fields (summa, summa2, dolg) of the values whose
    // text is not an amount to the kopeck ("1,999", "1,2,3"), or an empty text. Such a text is
    // kept as typed rather than rounded, and is refused here before the database sees it.
    static QString unreadableAmount(const QVariantMap& values);
    // The message for what the record cannot be stored with, or an empty text: no charging start
    // (the subscriber would never be charged), no account number where the operator types it,
    // a whole number that is none or does not fit its column ("Было отключено", the apartment),
    // then an amount that is not one (unreadableAmount). Said in the operator's words before the
    // server would refuse the row with its own text.
    static QString unstorable(const QVariantMap& values, bool accountTyped);
    // Whether the record's values `now` hold input that closing the window would lose: a value
    // that differs from `shown`, the record as shown before anything was typed (an empty text and
    // NULL are alike). For a new subscriber the entrance and its charging start are left out:
    // they follow the address chosen, which is no input of its own.
    static bool typedSince(const QVariantMap& now, const QVariantMap& shown, bool newSubscriber);
    static const QString kLeaveUnsaved; // the question before such input is dropped

    static const QString kStoreFailed; // the benefit is missing
    static const QString kStored;      // a registration succeeded
    static const QString kDuplicate;   // the database refused the subscriber
    static const QString kChangedElsewhere;
    // Another workstation holds the subscriber's row longer than the lock time-out: nothing was
    // written.
    static const QString kBusy;
    static const QString kNotInMainList; // the contract's subscriber cannot be made current
    static const QString kNoChargeStart;
    static const QString kNoAccount;
};

} // namespace subscribers
