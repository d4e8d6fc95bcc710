// The subscriber card's lookup: one subscriber by name or account number, with its notice amounts.
#pragma once

#include "platform/db/result.h"

#include <QString>

namespace db {
class Session;
}

namespace subscribers {

class SubscriberLookup {
public:
    // The statement of the card: every column of d_abonenta with some_value, xxx, kopl, koplsh
    // and ssumma for `months` months per notice, charged for the months past (inArrears) or to
    // come, for the subscriber whose name is :fio or, failing that, whose account is :id_abonenta.
    static QString statement(bool inArrears, int months);

    // The subscriber whose fio equals the text exactly (case-sensitive), else the one whose
    // account number is the text; no row when neither exists. One parameterised query.
    static db::Result find(db::Session& session, const QString& text, bool inArrears, int months);
};

} // namespace subscribers
