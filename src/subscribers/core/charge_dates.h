// The charge date of entrances (data_nachis): the date their notices were last printed for.
#pragma once

#include <QDate>

namespace db {
class Session;
}

namespace subscribers {

class ChargeDates {
public:
    // Every entrance receives the date, in one statement.
    static void setForAllEntrances(db::Session& session, const QDate& date);
};

} // namespace subscribers
