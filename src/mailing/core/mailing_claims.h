// One mailing of notices at a time per register, and each subscriber claimed before its letter.
#pragma once

#include "mailing/core/notice_mailing.h"
#include "platform/db/session.h"

#include <QDate>
#include <memory>

namespace mailing {

// A connection of its own (so that the thread that sends can use it while the workstation's
// session serves the windows) holding the register's mailing lock, a session-level advisory
// lock: a second mailing, on this workstation or another, or korvelctl from cron, is refused
// while it is held, and a program that ends or loses its connection lets it go by itself.
//
// A claim sets the subscriber's mailing date to today only if it is still the one the plan saw,
// in a statement committed at once; a letter that then fails gets its earlier date back. So
// even a mailing planned before another finished sends nothing the other sent.
class MailingClaims : public LetterClaims {
public:
    // Works on an open session of its own (db::Session::openReader() of the caller's).
    MailingClaims(std::unique_ptr<db::Session> session, const QDate& today);
    ~MailingClaims() override;
    MailingClaims(const MailingClaims&) = delete;
    MailingClaims& operator=(const MailingClaims&) = delete;

    // Takes the register's mailing lock without waiting: false while another mailing holds it.
    // Throws db::Error.
    bool lock();
    bool isLocked() const { return m_locked; }

    bool claim(const Letter& letter) override;
    void release(const Letter& letter) override;

    // What an operator or cron is told when the lock is held elsewhere.
    static QString busyText();

private:
    std::unique_ptr<db::Session> m_session;
    QDate m_today;
    bool m_locked = false;
};

} // namespace mailing
