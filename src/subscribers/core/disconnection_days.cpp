/*
 * Ends and resumes a disconnection in the shown "Было отключено" figure. m_added holds the days
 * added to that figure: end sets it, and resume and reset clear it, so a second end without a
 * resume adds nothing. toStore subtracts the same amount. Example: shown "5" with periodDays 12
 * gives 17 and m_added 12; resume("17") then gives 5, and toStore("17") gives 5.
 */
#include "subscribers/core/disconnection_days.h"

#include <QString>
#include <algorithm>
#include <utility>

namespace subscribers {

namespace {

std::optional<qint64> wholeNumber(const QVariant& shown) {
    bool ok = false;
    const qint64 n = shown.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

std::optional<qint64> DisconnectionDays::end(const QVariant& shown, const QVariant& periodDays) {
    if (m_added != 0)
        return std::nullopt;
    bool daysOk = false;
    const qint64 days = periodDays.toLongLong(&daysOk);
    const std::optional<qint64> before = wholeNumber(shown);
    if (!before || !daysOk || days <= 0)
        return std::nullopt;
    m_added = days;
    return *before + days;
}

std::optional<qint64> DisconnectionDays::resume(const QVariant& shown) {
    if (m_added == 0)
        return std::nullopt;
    const qint64 added = std::exchange(m_added, 0);
    const std::optional<qint64> now = wholeNumber(shown);
    if (!now)
        return std::nullopt;
    // The result is clamped at 0. If the operator lowered 17 to 8 before ticking the box again,
    // resume shows 0, not -4.
    return std::max<qint64>(*now - added, 0);
}

QVariant DisconnectionDays::toStore(const QVariant& shown) const {
    const std::optional<qint64> now = wholeNumber(shown);
    if (m_added == 0 || !now)
        return shown;
    return *now - m_added;
}

} // namespace subscribers
