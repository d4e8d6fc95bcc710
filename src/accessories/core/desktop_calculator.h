// The desktop's calculator: the first of the known calculator programs found on the search path.
#pragma once

#include <QString>
#include <QStringList>

namespace accessories {

// The calculators looked for, in order.
QStringList calculatorPrograms();

// The full path of the first calculator found in the directories given (empty: the PATH of the
// environment); empty when there is none.
QString findCalculator(const QStringList& searchPaths = {});

// Starts the first calculator found, detached (the workstation does not wait for it). On failure
// returns false with the Russian message to show in *error.
bool startCalculator(QString* error = nullptr, const QStringList& searchPaths = {});

} // namespace accessories
