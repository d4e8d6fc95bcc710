// The desktop's calculator: the first of the known calculator programs found on the search path.
#pragma once

#include "platform/errors/failure.h"

#include <QString>
#include <QStringList>

namespace accessories {

// The calculators looked for, in order.
QStringList calculatorPrograms();

// The full path of the first calculator found in the directories given (empty: the PATH of the
// environment); empty when there is none.
QString findCalculator(const QStringList& searchPaths = {});

// No calculator to start: the Russian message to show.
class CalculatorError : public errors::Failure {
public:
    explicit CalculatorError(const QString& message) : errors::Failure(message) {}
};

// Starts the first calculator found, detached (the workstation does not wait for it). Throws
// CalculatorError when none is found or it cannot be started.
void startCalculator(const QStringList& searchPaths = {});

} // namespace accessories
