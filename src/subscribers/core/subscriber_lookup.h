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
    // The statements of the card: every column of d_abonenta with some_value, xxx, kopl, koplsh
    // and ssumma for `months` months per notice, charged for the months past (inArrears) or to
    // come, for one subscriber whose name is :fio, and for the subscriber whose account is
    // :id_abonenta. Two statements rather than one "fio = :fio or id_abonenta = :id_abonenta",
    // which no index serves: each of these reads one index.
    static QString byNameStatement(bool inArrears, int months);
    static QString byAccountStatement(bool inArrears, int months);

    // The subscriber whose fio equals the text exactly (case-sensitive), else the one whose
    // account number is the text; no row when neither exists. Parameterised queries.
    static db::Result find(db::Session& session, const QString& text, bool inArrears, int months);
};

} // namespace subscribers
