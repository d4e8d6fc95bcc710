/*
 * Measures how long the calling thread's event loop goes without a turn while some work runs, and
 * gives that work ways to turn it. measureStall counts the gaps between ticks of a 1 ms precise
 * timer, which can fire only when the work lets events be processed; idle and spinUntil are ways
 * for it to do so.
 */
#include "bench/support/stall_meter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace bench {

Stall measureStall(const std::function<void()>& work) {
    QElapsedTimer sinceTurn, wall;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = qMax(longest, sinceTurn.restart()); });
    tick.start(1);
    sinceTurn.start();
    wall.start();
    work();
    // The gap from the last tick to the end is counted too, so work that never yields is one gap
    // of its whole time.
    longest = qMax(longest, sinceTurn.elapsed());
    const qint64 wallMs = wall.elapsed();
    tick.stop();
    return {longest, wallMs};
}

void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void spinUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace bench
