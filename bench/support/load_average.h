// The machine's load, printed beside every measurement: the benchmarks share two cores with builds.
#pragma once

#include <QString>
#include <cstdlib>

namespace bench {

// The load average of the last minute, "12.3"; "?" where the system does not tell it.
inline QString loadAverage() {
    double load[1] = {0.0};
    if (getloadavg(load, 1) != 1)
        return QStringLiteral("?");
    return QString::number(load[0], 'f', 1);
}

} // namespace bench
