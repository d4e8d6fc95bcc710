// Closing a subscriber's charging period: the rule of the tariff change, in kopecks.
#include "model/period_closing.h"

namespace model {

std::optional<AccountValues> PeriodClosing::close(const PeriodClosingInput& in) {
    const AccountValues& old = in.account;
    // An invalid dataZakld counts as a period started by today, so such accounts are always reset.
    const bool startedByToday = !old.dataZakld.isValid() || old.dataZakld <= in.today;
    AccountValues result;
    result.summa = money::Money();
    // Both branches that return values fold summa into summa2 and zero summa.
    result.summa2 = old.summa2 + old.summa;
    if (in.paidAheadOption && in.debt.isNegative()) {
        // Truncated division, e.g. debt -1250.00 and tariff 500.00 give k = 2, dolg = -250.00 and
        // a period start two months later.
        const qint64 k = in.tariff.kopecks() > 0 ? (-in.debt.kopecks()) / in.tariff.kopecks() : 0;
        result.dolg = in.debt + in.tariff * k;
        const QDate from = startedByToday ? in.today : old.dataZakld;
        result.dataZakld = from.addMonths(int(k));
        return result;
    }
    if (!startedByToday)
        return std::nullopt;
    result.dolg = in.debt;
    result.dataZakld = in.today;
    return result;
}

} // namespace model
