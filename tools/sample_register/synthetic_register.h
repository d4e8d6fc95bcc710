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
class SyntheticRegister {
public:
    struct Options {
        int subscribers = 1000;
        quint32 seed = 20240501;
        QDate today = billing::Clock::today();
    };
    struct Summary {
        int cities = 0, streets = 0, entrances = 0, subscribers = 0, payments = 0;
    };

    explicit SyntheticRegister(db::Session& session) : m_session(session) {}

    // Whether the database already holds cities or subscribers (then fill() refuses).
    bool registerExists();
    // Throws std::invalid_argument for a count below 1, std::runtime_error when a register
    // exists, db::Error when the server refuses.
    Summary fill(const Options& options);

private:
    db::Session& m_session;
};

} // namespace sample
