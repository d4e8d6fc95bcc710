// A synthetic register of subscribers for benchmarks: realistic cities, streets, entrances and payments.
#pragma once

#include "billing/clock.h"

#include <QDate>
#include <QtGlobal>

namespace db {
class Session;
}

namespace sample {

// Fills an empty register with N subscribers spread over Russian cities, their streets and
// houses (sometimes with a house letter or a block), several entrances a house and one
// subscriber per apartment, with tariffs, benefits, debts brought forward, a few disconnected
// apartments, and payments since the start of charging whose sum is each subscriber's summa.
// Rows are streamed with COPY inside one transaction; the key sequences are moved past the
// keys used. The same seed gives the same register.
//
// With months > 0 the register has been closed month by month for that many past months: every
// subscriber charged in such a month pays it with a chance of three in four (sometimes two
// months at once), each past month's payments lie in its archive korvel.oplata<month>_<year>
// (made by korvel.create_payment_archive, listed in korvel.spisarh, its totals by month, place and
// city kept in korvel.archived_payment_totals, as the month close leaves them), the oldest archive
// holding every earlier payment too, and only this month's payments stay in the register. The
// subscribers are the same whatever the months; summa stays the sum of all their payments.
class SyntheticRegister {
public:
    struct Options {
        int subscribers = 1000;
        quint32 seed = 20240501;
        QDate today = billing::Clock::today();
        int months = 0; // past months archived
    };
    struct Summary {
        int cities = 0, streets = 0, entrances = 0, subscribers = 0, payments = 0;
        int archives = 0;
        qint64 archivedPayments = 0;
    };

    static constexpr int kMaxMonths = 120;

    explicit SyntheticRegister(db::Session& session) : m_session(session) {}

    // Whether the database already holds cities or subscribers (then fill() refuses).
    bool registerExists();
    // Throws std::invalid_argument for a count below 1 or months outside 0..kMaxMonths, std::runtime_error
    // when a register exists, db::Error when the server refuses.
    Summary fill(const Options& options);

private:
    db::Session& m_session;
};

} // namespace sample
