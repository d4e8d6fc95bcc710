// Mailing payment notices: one message per subscriber with an address, its notice as a PDF laid
// out from the same template and statement as the printed notices; the mailing date of each
// subscriber whose message the server accepted.
#pragma once

#include "mailing/core/mail_settings.h"
#include "mailing/core/smtp_sender.h"
#include "notices/core/notice_print.h"

#include <QDate>
#include <QDateTime>
#include <QVector>
#include <atomic>
#include <functional>

namespace db {
class Session;
}

namespace mailing {

// What a subscriber of the choice gets.
enum class LetterPlan {
    Send,
    NoAddress,       // the card has none
    BadAddress,      // the card's address cannot be sent to
    MailedThisMonth, // the mailing date is in this month and no second mailing was asked for
    NoAmount,        // the charge has no amount (no tariff or no benefit): the notice has none
    NothingDue,      // nothing to pay: paid up or in credit
    MailedElsewhere, // another mailing claimed the subscriber after this one was planned
};

struct Letter {
    int row = 0; // of the notices' rows
    qint64 account = 0;
    QString address;     // as on the card, blanks around it removed
    money::Money amount; // what the notice asks for (0 when it has no amount)
    QDate mailedOn;      // the mailing date before this mailing
    LetterPlan plan = LetterPlan::Send;
    QString missing; // NoAmount: "нет тарифа" or "нет льготы"
    // When an earlier mailing claimed the subscriber and was broken off before the server answered
    // (its letter may not have gone): this one sends it again. Invalid: no such claim.
    QDateTime unfinished;
};

struct MailingPlan {
    notices::NoticePrint notices; // laid out over every subscriber of the choice
    QVector<Letter> letters;      // in the notices' order
    QDate today;
    // What the notices were read with: a letter's row is read anew with it for its account alone
    // just before the letter is sent.
    notices::NoticeRequest request;

    int count(LetterPlan plan) const;
    // Subscribers whose card has an address that can be sent to (whether or not they are sent to).
    int withAddress() const {
        return int(letters.size()) - count(LetterPlan::NoAddress) - count(LetterPlan::BadAddress);
    }
};

// Reads the notices of the request (entrance, city, register or chosen accounts) and plans one
// letter per subscriber; with `again`, those mailed this month are sent again. A subscriber whose
// notice has no amount (null quantities) or asks for none (0 or a credit) is not mailed: a letter
// "К оплате: 0,00" would tell him nothing true. Throws as notices::prepareNotices does.
MailingPlan planMailing(db::Session& session, const notices::NoticeRequest& request, bool again,
                        const QDate& today);
// The plan over notices prepared already for the request (on a thread of their own: see
// notices::prepareNoticesApart, with the request's today set to `today`). Reads nothing but the
// notices' rows, so any thread may make it.
MailingPlan planLetters(notices::NoticePrint notices, const notices::NoticeRequest& request, bool again,
                        const QDate& today);

// The attachment's file name: the account and the month, "<account>_<yyyy-MM>.pdf".
QString attachmentName(qint64 account, const QDate& month);

// The notice of one letter of the plan as a PDF of its own; empty with the reason in `error`
// when it cannot be laid out.
QByteArray noticePdf(MailingPlan& plan, int letter, QString* error = nullptr);

// The message of one letter: the settings' sender, subject and body with the notice's period,
// account and amount, the PDF attached.
MailMessage letterMessage(const MailingPlan& plan, int letter, const MailSettings& settings,
                          const QByteArray& pdf);

// Stores the day as the subscriber's mailing date, and ends the subscriber's mailing claim: one
// statement, committed at once (or with the caller's unit of work), noted as a change of the
// subscriber.
void markMailed(db::Session& session, qint64 account, const QDate& day);

enum class Outcome { Sent, Skipped, Failed };

struct LetterResult {
    int letter = 0;
    qint64 account = 0;
    QString address;
    Outcome outcome = Outcome::Skipped;
    LetterPlan plan = LetterPlan::Send;
    SendFailure failure = SendFailure::None;
    QString reason; // for skipped and failed letters, in Russian; for a sent one, why it went again
};

// The result of a letter the plan does not send (skipped, with the reason); for a letter to be
// sent, a result "skipped" without a reason.
LetterResult plannedResult(const MailingPlan& plan, int letter);

// One line for a result, in Russian ("отправлено", "пропущено: нет адреса", "ошибка: ...",
// "отправлено (повторно: ...)").
QString resultText(const LetterResult& result);

struct MailingTotals {
    int sent = 0;
    int skipped = 0;
    int noAddress = 0; // of the skipped
    int failed = 0;
    void add(const LetterResult& r);
};

// Claims each subscriber for one mailing just before its letter is sent, so that two mailings
// planned over the same subscribers never both send; see MailingClaims.
class LetterClaims {
public:
    virtual ~LetterClaims();
    // True when this mailing may send the letter; false when another mailing has claimed it.
    // Throws db::Error.
    virtual bool claim(const Letter& letter) = 0;
    // Gives a claimed letter back after it could not be sent. Throws nothing.
    virtual void release(const Letter& letter) = 0;
    // Marks a claimed letter sent once the server accepted it (see markMailed). Throws nothing: a
    // claim left standing only has the letter sent again by the next mailing.
    virtual void sent(const Letter& letter) = 0;
    // The notices' row of the letter's subscriber as it stands now (see MailingPlan::request), read
    // after the claim: a payment made since the plan changes the letter's amount and its notice.
    // No row when the subscriber is gone. Throws db::Error and notices::NoticeError.
    virtual db::Result currentRow(const MailingPlan& plan, const Letter& letter) = 0;
    // When an earlier mailing claimed the account and never heard the server (see Letter::unfinished).
    virtual QDateTime unfinished(qint64 account) const = 0;
};

// Goes through the letters of the plan in order: skips those not to be sent, sends the others
// (their notices laid out a few ahead on a thread of its own, which alone uses the plan's report
// meanwhile), and tells each result as soon as it is known (the caller stores the mailing date of
// a sent one then, so a mailing broken off keeps the dates of what went). Stops before the next
// letter once `cancel` is set; the letters not reached are not told. After the server refused the
// login, or after three connections in a row failed, the rest are not tried: they are told as
// failed for the same reason. With `claims`, each letter is claimed right before it is sent (one
// claimed by another mailing is skipped), its row read anew (its notice laid out again when the
// row changed, and skipped when nothing is due any more), marked sent once the server accepted it
// and given back when it failed; a letter an earlier, broken-off mailing claimed is sent again,
// even if mailed this month, and its result says so. The claims are used on the thread that calls
// this only.
void sendLetters(MailingPlan& plan, const MailSettings& settings,
                 const std::function<void(const LetterResult&)>& told,
                 const std::atomic_bool* cancel = nullptr, LetterClaims* claims = nullptr);

} // namespace mailing
