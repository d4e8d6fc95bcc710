// Service requests as a unit of work each: registering, completing, correcting, deleting, selecting.
#pragma once

#include "platform/db/result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace db {
class Session;
}

namespace requests {

// What the operator chose in the registration window. The block is chosen when its row is, even
// when that row's korpus is empty: an entrance without a block is still an entrance.
struct AddressChoice {
    bool city = false;
    bool street = false;
    bool house = false;
    bool block = false;
    bool entrance = false;
};

// A request as registration stores it: open, not yet given to anyone.
struct NewRequest {
    int entrance = 0;
    std::optional<qint64> account; // none: the request is about the whole entrance
    QString text;
    QDate entered;
};

// What completion writes: nothing else of the request is touched.
struct Completion {
    QDate done;
    QString whatWasDone;
    std::optional<qint64> employee; // may stay empty
};

// A request as a window read it, before the operator changed it (fields of korvel.zayavka).
struct RequestAsRead {
    QVariant status, done, whatWasDone, employee; // status, data_vipolneniya, chto_sdelsno, id_sotrudnika
    QVariant text;                                // text_zayavki
};

class RequestBook {
public:
    explicit RequestBook(db::Session& session) : m_session(session) {}

    // The message for the first part of the address not chosen, checked in the window's order,
    // or an empty text when the request may be stored.
    static QString missingChoiceText(const AddressChoice& choice);

    // Stores an open request and returns the number the database gave it. Throws db::Error.
    int registerRequest(const NewRequest& request);

    // Marks the request carried out with the date, the description and the executor. Returns
    // false when no request has the number. Throws db::Error.
    bool complete(int requestId, const Completion& completion);
    // Replaces the request's text. Returns false when no request has the number. Throws db::Error.
    bool correctText(int requestId, const QString& text);
    // The same, written only over the request as `read`: one changed or deleted meanwhile is
    // refused with db::Error under db::kChangedElsewhereState and nothing is written.
    void complete(int requestId, const Completion& completion, const RequestAsRead& read);
    void correctText(int requestId, const QString& text, const RequestAsRead& read);
    // Returns false when no request has the number. Throws db::Error.
    bool remove(int requestId);

    // The printed row of one request (fields of d_zayavka).
    db::Result printedRequest(int requestId);
    // The rows of the given requests, in the order given. Throws db::Error.
    db::Result selectedRequests(const QList<int>& requestIds);

    static QString registeredText() { return QStringLiteral("Заявка зарегестрирована"); }
    static QString registrationFailedText() { return QStringLiteral("Ошибка добавления заявки"); }
    static QString saveFailedText() { return QStringLiteral("Ошибка сохранения"); }

    // The longest text of a request and of what was done.
    static constexpr int kMaxTextLength = 1000;

private:
    db::Session& m_session;
};

// A request being entered in the registration window: stored at most once, however often
// "Сохранить" or "Печать" is pressed, until the next one is started.
class RequestDraft {
public:
    void start() { m_storedId.reset(); }
    bool isStored() const { return m_storedId.has_value(); }
    std::optional<int> storedId() const { return m_storedId; }
    // Stores the request unless this draft is stored already; returns the stored number.
    int store(RequestBook& book, const NewRequest& request);

private:
    std::optional<int> m_storedId;
};

} // namespace requests
