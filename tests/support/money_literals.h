// Amounts written in tests as they are read (300_rub, 120.50_rub, 0.01_rub), and shown as
// amounts when a comparison fails.
#pragma once

#include "platform/money/money.h"

#include <QByteArray>

namespace testsupport::literals {

// The literal's own digits, read exactly at compile time: no double in between. At most two
// decimals; anything else does not compile.
consteval money::Money operator""_rub(const char* digits) {
    qint64 kopecks = 0;
    int decimals = -1;
    for (const char* p = digits; *p != '\0'; ++p) {
        if (*p == '\'')
            continue;
        if (*p == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (*p < '0' || *p > '9' || decimals == 2)
            throw "an amount is written in roubles with at most two decimals";
        kopecks = kopecks * 10 + (*p - '0');
        if (decimals >= 0)
            ++decimals;
    }
    for (int d = decimals < 0 ? 0 : decimals; d < 2; ++d)
        kopecks *= 10;
    return money::Money::fromKopecks(kopecks);
}

} // namespace testsupport::literals

namespace money {

// QCOMPARE and QTEST print a Money that differs as "1250.50".
inline char* toString(const Money& amount) {
    return qstrdup(amount.toFileString().toLatin1().constData());
}

} // namespace money
