// Closing a subscriber's charging period when the tariff changes: the new stored values, or none.
#pragma once

#include "platform/money/money.h"

#include <QDate>
#include <optional>

namespace model {

// The stored values of a subscriber's account that a period closing changes.
struct AccountValues {
    QDate dataZakld;     // start of the charging period
    money::Money dolg;   // debt brought forward to dataZakld
    money::Money summa;  // paid since dataZakld
    money::Money summa2; // paid before dataZakld

    bool operator==(const AccountValues&) const = default;
};

struct PeriodClosingInput {
    QDate today;
    AccountValues account;
    // The debt as the tariff change lists it under the old tariff value (D in advance,
    // D less M×N in arrears), rounded to kopecks.
    money::Money debt;
    // The tariff's monthly fee before the benefit.
    money::Money tariff;
    // Subscribers who paid ahead start charging under the new tariff when their paid months end.
    bool paidAheadOption = false;
};

// A pure rule, applied to each subscriber of a tariff before the new tariff value is stored:
// - a subscriber whose period started today or earlier gets dolg := debt, summa2 += summa,
//   summa := 0 and dataZakld := today, so months are counted afresh;
// - with the paid-ahead option, a subscriber with a negative debt instead keeps k whole months
//   of tariff as paid (k = -debt / tariff, truncated toward zero): dolg := debt + tariff×k,
//   summa2 += summa, summa := 0, dataZakld := k months after the later of dataZakld and today;
// - a subscriber whose period starts after today (and who is not treated as paid ahead) is
//   left alone, as is everyone when nothing applies: the result is then empty.
// A missing dataZakld counts as "today or earlier". A tariff of zero or less keeps no months
// (k = 0).
class PeriodClosing {
public:
    static std::optional<AccountValues> close(const PeriodClosingInput& input);
};

} // namespace model
