// The request journal's filters as statements with every typed value bound.
#pragma once

#include "platform/db/params.h"

#include <QDate>
#include <QString>
#include <optional>

namespace requests {

struct RequestListStatement {
    QString sql;
    db::Params params;
};

// The filter panel's criteria; each one absent or present.
struct RequestFilter {
    std::optional<qint64> employee;
    // The status box's text: empty for no criterion, "Не выполненные" or "Выполненные".
    QString status;
    QDate from, to; // invalid: not set; both ends included
};

class JournalFilter {
public:
    // The filter's statement: the present criteria joined in the order employee, status, from,
    // to; every request when none is present. Nothing when the status text is neither item (the
    // list is then left empty).
    static std::optional<RequestListStatement> filtered(const RequestFilter& filter);

    // The request with the typed number. The text is parsed here, since pasting passes by the
    // box's key filter: blanks around the digits are dropped, and anything that is not a
    // positive number gives nothing (the list is then left empty). An empty text also gives
    // nothing; the window does not search then.
    static std::optional<RequestListStatement> byNumber(const QString& typed);

    // "Не выполненные" -> false, "Выполненные" -> true.
    static std::optional<bool> statusOf(const QString& text);
    static QString openStatusText() { return QStringLiteral("Не выполненные"); }
    static QString doneStatusText() { return QStringLiteral("Выполненные"); }
};

} // namespace requests
