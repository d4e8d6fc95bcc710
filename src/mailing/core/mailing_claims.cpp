// The register's mailing lock and the claims of the subscribers of a mailing.
#include "mailing/core/mailing_claims.h"

#include "platform/db/error.h"

namespace mailing {

namespace {

// The lock's key: one number for the notice mailing in every register (advisory locks are kept
// per database).
const QString kLock = QStringLiteral("select pg_try_advisory_lock(hashtext('korvel notice mailing'))");
// The destructor sends this only when lock() took the lock. Advisory locks belong to a session, so
// unlocking on this connection frees exactly what this object holds.
const QString kUnlock = QStringLiteral("select pg_advisory_unlock(hashtext('korvel notice mailing'))");

// "is not distinct from" lets a subscriber never mailed before match: a null date against a null
// seen, which = would not match. One affected row means the date was still the one the plan saw
// and is now today; zero rows means something changed it since.
const QString kClaim =
    QStringLiteral("update korvel.abonenti set data_rassilki = :today where id_abonenta = :id "
                   "and data_rassilki is not distinct from cast(:seen as date)");
// Puts back the date the plan saw, but only while the row still holds today, so a date written by
// someone else since then is left alone.
const QString kRelease =
    QStringLiteral("update korvel.abonenti set data_rassilki = cast(:seen as date) where id_abonenta = :id "
                   "and data_rassilki = :today");

} // namespace

MailingClaims::MailingClaims(std::unique_ptr<db::Session> session, const QDate& today)
    : m_session(std::move(session)), m_today(today) {}

MailingClaims::~MailingClaims() {
    if (m_locked)
        m_session->execIgnoringErrors(kUnlock);
}

bool MailingClaims::lock() {
    // The lock is requested only once, because a session-level advisory lock taken twice needs two
    // unlocks and the destructor sends one.
    if (!m_locked)
        m_locked = m_session->exec(kLock).scalar().toBool();
    return m_locked;
}

bool MailingClaims::claim(const Letter& letter) {
    const qint64 rows =
        m_session
            ->exec(kClaim, {{QStringLiteral("today"), m_today},
                            {QStringLiteral("id"), letter.account},
                            {QStringLiteral("seen"),
                             letter.mailedOn.isValid() ? QVariant(letter.mailedOn) : QVariant()}})
            .affectedRows();
    if (rows == 1)
        m_session->note(db::Topic::Subscribers, letter.account);
    return rows == 1;
}

void MailingClaims::release(const Letter& letter) {
    m_session->execIgnoringErrors(
        kRelease,
        {{QStringLiteral("today"), m_today},
         {QStringLiteral("id"), letter.account},
         {QStringLiteral("seen"), letter.mailedOn.isValid() ? QVariant(letter.mailedOn) : QVariant()}});
    m_session->note(db::Topic::Subscribers, letter.account);
}

QString MailingClaims::busyText() {
    return QStringLiteral("Рассылка квитанций уже идет на этом или другом рабочем месте. Дождитесь ее "
                          "окончания и начните снова.");
}

} // namespace mailing
