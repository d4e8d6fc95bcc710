// "Today" for the cores, in one place, so that tests can pin it.
#pragma once

#include <QDate>

namespace db {
class Session;
}

namespace billing {

// The workstation's date. Cores and windows ask Clock::today() instead of QDate::currentDate(),
// and the database's views and charge functions ask korvel.today(), which is current_date unless
// the session's setting korvel.today names a date. Tests pin both to a month's end, 29 February
// or 31 December; the program never pins anything.
class Clock {
public:
    // The pinned date, or the machine's current date.
    static QDate today();

    // Pins today() for as long as it lives; pins nest, the innermost wins.
    class Pin {
    public:
        explicit Pin(const QDate& date);
        ~Pin();
        Pin(const Pin&) = delete;
        Pin& operator=(const Pin&) = delete;

    private:
        QDate m_previous;
    };

    // Pins the date the server's korvel.today() gives on this session (until the connection
    // ends); an invalid date unpins it. Throws db::Error.
    static void pinServerDate(db::Session& session, const QDate& date);
    // korvel.today() as the session sees it.
    static QDate serverToday(db::Session& session);
};

} // namespace billing
