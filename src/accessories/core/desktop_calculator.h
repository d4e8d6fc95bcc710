// The desktop's calculator: the first of the known calculator programs found on the search path.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace accessories {

// The calculators looked for, in order.
QStringList calculatorPrograms();

// The full path of the first calculator found in the directories given (empty: the PATH of the
// environment); empty when there is none.
QString findCalculator(const QStringList& searchPaths = {});

// No calculator to start: the Russian message to show.
class CalculatorError : public std::runtime_error {
public:
    explicit CalculatorError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Starts the first calculator found, detached (the workstation does not wait for it). Throws
// CalculatorError when none is found or it cannot be started.
void startCalculator(const QStringList& searchPaths = {});

} // namespace accessories
