// Mailing the notices of a choice of subscribers.
#include "mailing/core/notice_mailing.h"

#include "mailing/core/mail_address.h"
#include "platform/db/session.h"
#include "platform/errors/failure.h"
#include "platform/report/data_source.h"

#include <QBuffer>
#include <QLocale>
#include <QPdfWriter>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace mailing {

namespace {

// The mailing date stored and the mailing's claim ended in one statement, once the server has
// accepted the letter.
const QString kMarkMailed =
    QStringLiteral("with c as (delete from korvel.mailing_claims where id_abonenta = :id) "
                   "update korvel.abonenti set data_rassilki = :day where id_abonenta = :id");

// One row of the notices' rows, as the report's data set of a single notice.
class OneRow : public report::DataSource {
public:
    // Holds the notices' result and shows only row m_row, as its row 0, so the report lays out a
    // single notice. Any other row index gives a null value.
    OneRow(db::Result rows, int row) : m_rows(std::move(rows)), m_row(row) {}
    int rowCount() const override { return 1; }
    int fieldIndex(const QString& name) const override { return m_rows.columnIndex(name); }
    QVariant value(int row, int field) const override {
        return row == 0 ? m_rows.value(m_row, field) : QVariant();
    }

private:
    db::Result m_rows;
    int m_row;
};

// The reason shown for a letter that is not sent; Send has none. For NothingDue with a negative
// amount, the overpayment is shown as a positive sum in Russian number format.
QString planReason(LetterPlan plan, const Letter& l) {
    switch (plan) {
    case LetterPlan::Send:
        return QString();
    case LetterPlan::NoAddress:
        return QStringLiteral("нет адреса");
    case LetterPlan::BadAddress:
        return QStringLiteral("неверный адрес");
    case LetterPlan::MailedThisMonth:
        return QStringLiteral("уже отправлено %1").arg(l.mailedOn.toString(QStringLiteral("dd.MM.yyyy")));
    case LetterPlan::NoAmount:
        return QStringLiteral("нет суммы к оплате: ") + l.missing;
    case LetterPlan::NothingDue:
        return l.amount.isNegative()
                   ? QStringLiteral("к оплате нет, переплата %1 руб.")
                         .arg((-l.amount).toLocaleString(QLocale(QLocale::Russian, QLocale::Russia)))
                   : QStringLiteral("к оплате нет");
    case LetterPlan::MailedElsewhere:
        return QStringLiteral("отправляется другой рассылкой");
    }
    return QString();
}

// Lays out one row of the notices as a PDF of its own with the plan's report.
QByteArray layOut(report::Report& report, const db::Result& rows, int row, QString* error) {
    // Replaces the report's data set on every call. The report object is shared, so both callers
    // hold PdfsAhead's report lock around this.
    report.setDataSource(QStringLiteral("frxDBDataset1"), std::make_shared<OneRow>(rows, row));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own block so that it is destroyed before the buffer it writes to
        // is closed and the bytes are checked.
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("korvel"));
        if (!report.print(writer)) {
            if (error)
                *error = report.errorText();
            return QByteArray();
        }
    }
    buffer.close();
    // Empty bytes count as an error even when print reported success, and callers treat empty
    // bytes as a notice that was not made.
    if (bytes.isEmpty() && error)
        *error = QStringLiteral("пустой документ");
    return bytes;
}

// The amount a notices' row asks for, and whether a letter is to be sent for it: none without an
// amount (no tariff or benefit) or when nothing is due. Sets the letter's amount, plan and missing.
void judgeAmount(Letter& l, const db::Result& rows, int row) {
    // No value in kopl gives NoAmount. A null znachenie means no tariff; otherwise the cause is no
    // benefit. Zero or less gives NothingDue. A positive amount leaves the plan unchanged.
    const std::optional<money::Money> due = rows.money(row, rows.columnIndex(QStringLiteral("kopl")));
    l.amount = due.value_or(money::Money());
    if (!due) {
        l.plan = LetterPlan::NoAmount;
        l.missing = rows.value(row, QStringLiteral("znachenie")).isNull() ? QStringLiteral("нет тарифа")
                                                                          : QStringLiteral("нет льготы");
    } else if (due->isZero() || due->isNegative()) {
        l.plan = LetterPlan::NothingDue;
    }
}

// Whether two notices' rows say the same in every column.
bool sameRow(const db::Result& a, int rowA, const db::Result& b, int rowB) {
    // A changed value, or a change in the columns themselves, counts as a difference. The letter's
    // amount is then judged again and its notice laid out anew.
    if (a.columnCount() != b.columnCount())
        return false;
    for (int c = 0; c < a.columnCount(); ++c)
        if (a.columnName(c) != b.columnName(c) || a.value(rowA, c) != b.value(rowB, c))
            return false;
    return true;
}

// Lays out the PDFs of the letters to be sent on a thread of its own, a few ahead of the
// sending, so that the layout of one notice overlaps the sending of the one before. The plan's
// report is used under a lock of its own: by this thread, and by the sending thread for a notice
// whose row changed since the plan (layOutAgain).
class PdfsAhead {
public:
    // m_thread is declared last, so it starts only after the other members exist. The destructor
    // sets m_stop and wakes the thread before joining, so a thread waiting for room in a full
    // queue can end.
    PdfsAhead(MailingPlan& plan, const std::atomic_bool* cancel)
        : m_plan(plan), m_cancel(cancel), m_thread([this] { run(); }) {}
    ~PdfsAhead() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    PdfsAhead(const PdfsAhead&) = delete;
    PdfsAhead& operator=(const PdfsAhead&) = delete;

    struct Made {
        int letter = -1;
        QByteArray pdf;
        QString error;
    };
    // The notice of a row read anew, laid out now between the PDFs laid out ahead.
    QByteArray layOutAgain(const db::Result& rows, QString* error) {
        // Takes only the report lock. It therefore waits just for a layout already in progress,
        // and the layout thread waits its turn meanwhile.
        std::lock_guard lock(m_report);
        return layOut(*m_plan.notices.report, rows, 0, error);
    }

    // The next PDF, in the order of the letters; nothing once the layout stopped (cancelled).
    std::optional<Made> next() {
        // Blocks until a PDF is queued or the layout thread has finished; once the thread is
        // finished and nothing is queued, it returns nothing. Taking a PDF frees a slot, so the
        // thread waiting for room is woken.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
        if (m_ready.empty())
            return std::nullopt;
        Made made = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return made;
    }

private:
    // At most four PDFs wait in the queue, which bounds the memory used while layout runs ahead of
    // sending.
    static constexpr size_t kAhead = 4;

    // Walks the letters in the same order as sendLetters and lays out only those planned as Send.
    // Each PDF next() returns therefore matches the letter sendLetters is at, and Made.letter
    // records its index.
    void run() {
        for (int i = 0; i < m_plan.letters.size(); ++i) {
            if (m_plan.letters.at(i).plan != LetterPlan::Send)
                continue;
            {
                std::unique_lock lock(m_mutex);
                // Waits for room below kAhead. Stop or a set cancel flag ends the walk, and the
                // block after the loop still sets m_done, so next() returns nothing instead of
                // blocking.
                m_changed.wait(lock, [this] { return m_ready.size() < kAhead || m_stop; });
                if (m_stop || (m_cancel && m_cancel->load()))
                    break;
            }
            Made made;
            made.letter = i;
            {
                // The layout runs under the report lock only, not m_mutex, so next() can hand out
                // queued PDFs in the meantime.
                std::lock_guard layout(m_report);
                made.pdf = noticePdf(m_plan, i, &made.error);
            }
            std::lock_guard lock(m_mutex);
            m_ready.push_back(std::move(made));
            m_changed.notify_all();
        }
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_changed.notify_all();
    }

    MailingPlan& m_plan;
    const std::atomic_bool* m_cancel;
    std::mutex m_mutex;
    std::mutex m_report; // the plan's report in use
    std::condition_variable m_changed;
    std::deque<Made> m_ready;
    bool m_stop = false;
    bool m_done = false;
    std::thread m_thread; // last: started once the rest is set up
};

} // namespace

int MailingPlan::count(LetterPlan plan) const {
    int n = 0;
    for (const Letter& l : letters)
        n += l.plan == plan ? 1 : 0;
    return n;
}

// The request is copied so that the notices are prepared for the given day without changing the
// caller's request.
MailingPlan planMailing(db::Session& session, const notices::NoticeRequest& request, bool again,
                        const QDate& today) {
    notices::NoticeRequest r = request;
    r.today = today;
    return planLetters(notices::prepareNotices(session, r), r, again, today);
}

MailingPlan planLetters(notices::NoticePrint notices, const notices::NoticeRequest& request, bool again,
                        const QDate& today) {
    MailingPlan plan;
    plan.today = today;
    plan.request = request;
    plan.request.today = today;
    plan.notices = std::move(notices);
    const db::Result& rows = plan.notices.rows;
    // If a column is absent (index -1), letters get no address or no mailing date, so a missing
    // e_mail column makes every letter NoAddress.
    const int account = rows.columnIndex(QStringLiteral("id_abonenta"));
    const int address = rows.columnIndex(QStringLiteral("e_mail"));
    const int mailed = rows.columnIndex(QStringLiteral("data_rassilki"));
    for (int i = 0; i < rows.rowCount(); ++i) {
        Letter l;
        l.row = i;
        l.account = rows.value(i, account).toLongLong();
        l.address = address >= 0 ? rows.value(i, address).toString().trimmed() : QString();
        l.mailedOn = mailed >= 0 ? rows.value(i, mailed).toDate() : QDate();
        judgeAmount(l, rows, i);
        // These checks override the amount's verdict in order: no address, then a bad address,
        // then, only for a letter still to be sent and only without again, one already mailed in
        // the same month and year as today. For example, a letter mailed on the 5th of this month,
        // with today the 20th and again false, becomes MailedThisMonth; with again true it stays
        // Send.
        if (l.address.isEmpty())
            l.plan = LetterPlan::NoAddress;
        else if (!isValidAddress(l.address))
            l.plan = LetterPlan::BadAddress;
        else if (l.plan == LetterPlan::Send && !again && l.mailedOn.isValid() &&
                 l.mailedOn.year() == today.year() && l.mailedOn.month() == today.month())
            l.plan = LetterPlan::MailedThisMonth;
        plan.letters << l;
    }
    return plan;
}

// Account 1234 gives 1234_, then the month as a four-digit year, a hyphen and a two-digit month,
// then .pdf. letterMessage passes plan.today, so the month is that of the mailing day.
QString attachmentName(qint64 account, const QDate& month) {
    return QStringLiteral("%1_%2.pdf").arg(account).arg(month.toString(QStringLiteral("yyyy-MM")));
}

QByteArray noticePdf(MailingPlan& plan, int letter, QString* error) {
    return layOut(*plan.notices.report, plan.notices.rows, plan.letters.at(letter).row, error);
}

// The recipient goes in its ASCII form. The placeholders in subject and body are filled from the
// notices' trimmed period, the account and the letter's amount.
MailMessage letterMessage(const MailingPlan& plan, int letter, const MailSettings& settings,
                          const QByteArray& pdf) {
    const Letter& l = plan.letters.at(letter);
    const QString period = plan.notices.period.trimmed();
    const QString amount = l.amount.toString();
    MailMessage m;
    m.fromAddress = settings.fromAddress.trimmed();
    m.fromName = settings.fromName;
    m.toAddress = asciiAddress(l.address);
    m.subject = fillPlaceholders(settings.subject, period, l.account, amount);
    m.body = fillPlaceholders(settings.body, period, l.account, amount);
    m.attachmentName = attachmentName(l.account, plan.today);
    m.attachment = pdf;
    return m;
}

void markMailed(db::Session& session, qint64 account, const QDate& day) {
    session.exec(kMarkMailed, {{QStringLiteral("day"), day}, {QStringLiteral("id"), account}});
    session.note(db::Topic::Subscribers, account);
}

LetterResult plannedResult(const MailingPlan& plan, int letter) {
    const Letter& l = plan.letters.at(letter);
    LetterResult r;
    r.letter = letter;
    r.account = l.account;
    r.address = l.address;
    r.plan = l.plan;
    r.outcome = Outcome::Skipped;
    // Every letter starts as Skipped with its plan's reason. Only a bad address carries a failure
    // kind, so it can be told apart from the other skips.
    r.failure = l.plan == LetterPlan::BadAddress ? SendFailure::BadAddress : SendFailure::None;
    r.reason = planReason(l.plan, l);
    return r;
}

QString resultText(const LetterResult& r) {
    switch (r.outcome) {
    case Outcome::Sent:
        return r.reason.isEmpty() ? QStringLiteral("отправлено")
                                  : QStringLiteral("отправлено (") + r.reason + QLatin1Char(')');
    case Outcome::Skipped:
        return QStringLiteral("пропущено: ") + r.reason;
    case Outcome::Failed:
        return QStringLiteral("ошибка: ") + r.reason;
    }
    return QString();
}

void MailingTotals::add(const LetterResult& r) {
    switch (r.outcome) {
    case Outcome::Sent:
        ++sent;
        break;
    case Outcome::Skipped:
        ++skipped;
        // Letters skipped for lack of an address are also counted separately, within skipped.
        noAddress += r.plan == LetterPlan::NoAddress ? 1 : 0;
        break;
    case Outcome::Failed:
        ++failed;
        break;
    }
}

LetterClaims::~LetterClaims() = default;

void sendLetters(MailingPlan& plan, const MailSettings& settings,
                 const std::function<void(const LetterResult&)>& told, const std::atomic_bool* cancel,
                 LetterClaims* claims) {
    // A letter an earlier mailing claimed but never heard the server accept is sent again, even
    // though it may be marked as mailed this month.
    if (claims)
        for (Letter& l : plan.letters) {
            // This has to happen before PdfsAhead is created below, because its thread reads each
            // letter's plan to decide which PDFs to lay out.
            l.unfinished = claims->unfinished(l.account);
            if (l.unfinished.isValid() && l.plan == LetterPlan::MailedThisMonth)
                l.plan = LetterPlan::Send;
        }
    SmtpSender sender(settings);
    PdfsAhead pdfs(plan, cancel);
    // Counts NoConnection results in a row; any other result resets it to zero. Three in a row, or
    // a refused login, sets givenUp. From then on, each remaining letter to be sent gets that same
    // result without a PDF, a claim or a connection.
    int connectionFailures = 0;
    SendResult givenUp; // set once the rest are not tried
    for (int i = 0; i < plan.letters.size(); ++i) {
        // A cancelled mailing returns at once, and no letter from this one on is reported through
        // told.
        if (cancel && cancel->load())
            return;
        LetterResult r = plannedResult(plan, i);
        const auto failedAs = [&r, i](SendFailure why, const QString& reason) {
            return LetterResult{i, r.account, r.address, Outcome::Failed, r.plan, why, reason};
        };
        if (r.plan != LetterPlan::Send) {
            told(r);
            continue;
        }
        SendResult sent = givenUp;
        if (givenUp.accepted()) {
            const std::optional<PdfsAhead::Made> made = pdfs.next();
            if (!made)
                return; // cancelled while it was laid out
            // A notice that could not be laid out fails before any claim is taken, so there is
            // nothing to release.
            if (made->pdf.isEmpty()) {
                sent = {SendFailure::NotMade, QStringLiteral("квитанция не сформирована: ") + made->error};
            } else {
                bool claimed = true;
                if (claims) {
                    try {
                        claimed = claims->claim(plan.letters.at(i));
                    } catch (const errors::Failure& e) {
                        told(failedAs(SendFailure::None,
                                      QStringLiteral("не удалось отметить рассылку: ") + e.message()));
                        continue;
                    }
                }
                // Another mailing changed the subscriber's mailing date after the plan was read,
                // so the letter is reported as being sent elsewhere.
                if (!claimed) {
                    r.plan = LetterPlan::MailedElsewhere;
                    r.reason = planReason(r.plan, plan.letters.at(i));
                    told(r);
                    continue;
                }
                QByteArray pdf = made->pdf;
                if (claims) {
                    // What the subscriber owes now: a payment made since the plan was read changes
                    // the amount, and the notice with its code is laid out anew.
                    std::optional<LetterResult> instead;
                    try {
                        const db::Result now = claims->currentRow(plan, plan.letters.at(i));
                        Letter& l = plan.letters[i];
                        // No row means the subscriber is gone. A changed row is judged again, and
                        // a letter that now owes nothing or has no amount is reported with its new
                        // plan's reason.
                        if (now.rowCount() == 0) {
                            instead = failedAs(SendFailure::None, QStringLiteral("абонент не найден"));
                        } else if (!sameRow(plan.notices.rows, l.row, now, 0)) {
                            judgeAmount(l, now, 0);
                            if (l.plan != LetterPlan::Send) {
                                instead = plannedResult(plan, i);
                            } else {
                                QString error;
                                pdf = pdfs.layOutAgain(now, &error);
                                if (pdf.isEmpty())
                                    instead = failedAs(SendFailure::NotMade,
                                                       QStringLiteral("квитанция не сформирована: ") + error);
                            }
                        }
                    } catch (const errors::Failure& e) {
                        instead =
                            failedAs(SendFailure::None,
                                     QStringLiteral("не удалось прочитать сумму к оплате: ") + e.message());
                    }
                    // Each way of not sending after a successful claim gives the claim back before
                    // the result is reported.
                    if (instead) {
                        claims->release(plan.letters.at(i));
                        told(*instead);
                        continue;
                    }
                }
                // An accepted letter ends its claim through claims->sent; any failure releases the
                // claim so that a later mailing can try the letter again.
                sent = sender.send(letterMessage(plan, i, settings, pdf));
                if (claims && sent.accepted())
                    claims->sent(plan.letters.at(i));
                else if (claims)
                    claims->release(plan.letters.at(i));
            }
            connectionFailures = sent.failure == SendFailure::NoConnection ? connectionFailures + 1 : 0;
            if (sent.failure == SendFailure::LoginRefused || connectionFailures >= 3)
                givenUp = sent;
        }
        r.outcome = sent.accepted() ? Outcome::Sent : Outcome::Failed;
        r.failure = sent.failure;
        r.reason = sent.reason;
        const QDateTime unfinished = plan.letters.at(i).unfinished;
        // A letter sent again because an earlier mailing broke off before the server answered has
        // that mailing's time, in local time, added to its reason.
        if (sent.accepted() && unfinished.isValid())
            r.reason = QStringLiteral("повторно: отправка %1 прервана до ответа сервера")
                           .arg(unfinished.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
        told(r);
    }
}

} // namespace mailing
