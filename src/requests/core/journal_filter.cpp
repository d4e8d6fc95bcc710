// The request journal's filters.
#include "requests/core/journal_filter.h"

#include "requests/core/request_statements.h"

namespace requests {

// Only exact matches count; any other text, including the empty one, gives nullopt.
std::optional<bool> JournalFilter::statusOf(const QString& text) {
    if (text == openStatusText())
        return false;
    if (text == doneStatusText())
        return true;
    return std::nullopt;
}

// The first present criterion is prefixed " where " and each later one " and ". For employee 5 and
// a from date the statement becomes the base, " where id_sotrudnika=:id_sotrudnika and data_vvoda
// >= :date_from", then the order part.
std::optional<RequestListStatement> JournalFilter::filtered(const RequestFilter& filter) {
    RequestListStatement st{sql::kFilteredBase, {}};
    bool first = true;
    auto add = [&](const QString& condition, const QString& name, const QVariant& value) {
        st.sql += first ? QStringLiteral(" where ") : QStringLiteral(" and ");
        st.sql += condition;
        st.params.insert(name, value);
        first = false;
    };
    if (filter.employee)
        add(QStringLiteral("id_sotrudnika=:id_sotrudnika"), QStringLiteral("id_sotrudnika"),
            *filter.employee);
    if (!filter.status.isEmpty()) {
        const auto status = statusOf(filter.status);
        // An unknown status cancels the whole statement, not just that criterion.
        if (!status)
            return std::nullopt;
        add(QStringLiteral("status=:status"), QStringLiteral("status"), *status);
    }
    if (filter.from.isValid())
        add(QStringLiteral("data_vvoda >= :date_from"), QStringLiteral("date_from"), filter.from);
    if (filter.to.isValid())
        add(QStringLiteral("data_vvoda <= :date_to"), QStringLiteral("date_to"), filter.to);
    st.sql += sql::kFilteredOrder;
    return st;
}

// Only ASCII digits pass, so "+5" and "-5" are refused. toInt fails on overflow, so "99999999999"
// gives nullopt, and "0" or "000" give 0, which is refused too.
std::optional<RequestListStatement> JournalFilter::byNumber(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number <= 0)
        return std::nullopt;
    return RequestListStatement{sql::kJournalByNumber, {{QStringLiteral("id_zayavki"), number}}};
}

} // namespace requests
