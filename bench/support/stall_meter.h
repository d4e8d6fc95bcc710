// How long the thread that owns the windows goes without a turn of its event loop.
#pragma once

#include <QtGlobal>
#include <functional>

namespace bench {

struct Stall {
    qint64 longestGapMs = 0;
    qint64 wallMs = 0;
};

// The longest time between two turns of the event loop (a 1 ms timer that should fire all the
// time) while `work` runs, its own call included (a call that holds the thread is one long gap),
// and the work's wall time.
Stall measureStall(const std::function<void()>& work);

// Turns the event loop for the time given (the floor is measured over such a wait).
void idle(int ms);

// Turns the event loop until the condition holds.
void spinUntil(const std::function<bool()>& done);

} // namespace bench
