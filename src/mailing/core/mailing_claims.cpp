// The register's mailing lock and the claims of the subscribers of a mailing.
#include "mailing/core/mailing_claims.h"

#include "platform/db/error.h"
#include "platform/errors/failure.h"

namespace mailing {

namespace {

// The lock's key: one number for the notice mailing in every register (advisory locks are kept
// per database).
const QString kLock = QStringLiteral("select pg_try_advisory_lock(hashtext('korvel notice mailing'))");
const QString kUnlock = QStringLiteral("select pg_advisory_unlock(hashtext('korvel notice mailing'))");

// A claim left by a broken-off mailing is taken over (it is this mailing's to send now).
const QString kClaim = QStringLiteral(
    "insert into korvel.mailing_claims as c (id_abonenta, claimed_on) select a.id_abonenta, cast(:today as "
    "date) from korvel.abonenti a where a.id_abonenta = :id and a.data_rassilki is not distinct from "
    "cast(:seen as date) on conflict (id_abonenta) do update set claimed_on = excluded.claimed_on, "
    "claimed_at = clock_timestamp(), claimed_by = session_user");
const QString kRelease = QStringLiteral("delete from korvel.mailing_claims where id_abonenta = :id");
const QString kUnfinished = QStringLiteral("select id_abonenta, claimed_at from korvel.mailing_claims");

} // namespace

MailingClaims::MailingClaims(std::unique_ptr<db::Session> session, const QDate& today)
    : m_session(std::move(session)), m_today(today) {}

MailingClaims::~MailingClaims() {
    if (m_locked)
        m_session->execIgnoringErrors(kUnlock);
}

bool MailingClaims::lock() {
    if (!m_locked) {
        m_locked = m_session->exec(kLock).scalar().toBool();
        if (m_locked) {
            const db::Result left = m_session->read(kUnfinished);
            for (int r = 0; r < left.rowCount(); ++r)
                m_unfinished.insert(left.value(r, 0).toLongLong(), left.value(r, 1).toDateTime());
        }
    }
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
    return rows == 1;
}

void MailingClaims::release(const Letter& letter) {
    m_session->execIgnoringErrors(kRelease, {{QStringLiteral("id"), letter.account}});
}

void MailingClaims::sent(const Letter& letter) {
    try {
        markMailed(*m_session, letter.account, m_today);
    } catch (const errors::Failure&) {
        // The claim stands: the next mailing sends the letter again and says so.
    }
}

db::Result MailingClaims::currentRow(const MailingPlan& plan, const Letter& letter) {
    notices::NoticeRequest r = plan.request;
    r.kind = notices::NoticeKind::Selected;
    r.accounts = {letter.account};
    const notices::NoticeQuery q = notices::noticeQuery(r);
    return m_session->read(q.sql, q.params);
}

QDateTime MailingClaims::unfinished(qint64 account) const {
    return m_unfinished.value(account);
}

QString MailingClaims::busyText() {
    return QStringLiteral("Рассылка квитанций уже идет на этом или другом рабочем месте. Дождитесь ее "
                          "окончания и начните снова.");
}

} // namespace mailing
