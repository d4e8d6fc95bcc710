// One mailing of notices at a time per register, and each subscriber claimed before its letter.
#pragma once

#include "mailing/core/notice_mailing.h"
#include "platform/db/session.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <memory>

namespace mailing {

// A connection of its own (so that the thread that sends can use it while the workstation's
// session serves the windows) holding the register's mailing lock, a session-level advisory
// lock: a second mailing, on this workstation or another, or korvelctl from cron, is refused
// while it is held, and a program that ends or loses its connection lets it go by itself.
//
// A claim is a row of korvel.mailing_claims ("sending"), written only if the subscriber's mailing
// date is still the one the plan saw, in a statement committed at once; the mailing date is stored
// and the claim ended together once the server accepted the letter ("sent"), and a letter that
// fails gives its claim back. So even a mailing planned before another finished sends nothing the
// other sent. Claims found when the lock is taken were left by a mailing broken off between the
// claim and the server's answer: their letters are sent again (see sendLetters).
class MailingClaims : public LetterClaims {
public:
    // Works on an open session of its own (db::Session::openReader() of the caller's).
    MailingClaims(std::unique_ptr<db::Session> session, const QDate& today);
    ~MailingClaims() override;
    MailingClaims(const MailingClaims&) = delete;
    MailingClaims& operator=(const MailingClaims&) = delete;

    // Takes the register's mailing lock without waiting: false while another mailing holds it;
    // once taken, reads the claims earlier mailings left. Throws db::Error.
    bool lock();
    bool isLocked() const { return m_locked; }

    bool claim(const Letter& letter) override;
    void release(const Letter& letter) override;
    void sent(const Letter& letter) override;
    db::Result currentRow(const MailingPlan& plan, const Letter& letter) override;
    QDateTime unfinished(qint64 account) const override;

    // What an operator or cron is told when the lock is held elsewhere.
    static QString busyText();

private:
    std::unique_ptr<db::Session> m_session;
    QDate m_today;
    bool m_locked = false;
    QHash<qint64, QDateTime> m_unfinished; // the claims left, by account
};

} // namespace mailing
