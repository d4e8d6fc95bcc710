// The workstation's date and its pinning.
#include "billing/clock.h"

#include "platform/db/session.h"

namespace billing {

namespace {

QDate g_pinned; // invalid: not pinned

} // namespace

QDate Clock::today() {
    return g_pinned.isValid() ? g_pinned : QDate::currentDate();
}

Clock::Pin::Pin(const QDate& date) : m_previous(g_pinned) {
    g_pinned = date;
}

Clock::Pin::~Pin() {
    g_pinned = m_previous;
}

void Clock::pinServerDate(db::Session& session, const QDate& date) {
    // An empty setting reads as "not pinned" in korvel.today().
    session.setParameter(QStringLiteral("korvel.today"),
                         date.isValid() ? date.toString(Qt::ISODate) : QString());
}

QDate Clock::serverToday(db::Session& session) {
    return session.read(QStringLiteral("select korvel.today()")).scalar().toDate();
}

} // namespace billing
