// Finding and starting a desktop calculator.
#include "accessories/core/desktop_calculator.h"

#include <QProcess>
#include <QStandardPaths>

namespace accessories {

// The order is the preference: the first one installed is the one started.
QStringList calculatorPrograms() {
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
            QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QString findCalculator(const QStringList& searchPaths) {
    for (const QString& program : calculatorPrograms()) {
        // With an empty list, findExecutable searches the PATH of the environment.
        const QString path = QStandardPaths::findExecutable(program, searchPaths);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

void startCalculator(const QStringList& searchPaths) {
    const QString program = findCalculator(searchPaths);
    // The message names every program looked for, so the user knows what to install.
    if (program.isEmpty())
        throw CalculatorError(QStringLiteral("Калькулятор не найден. Установите один из калькуляторов: %1.")
                                  .arg(calculatorPrograms().join(QStringLiteral(", "))));
    // startDetached returns false when the program cannot be started; once started, it is never
    // waited for.
    if (!QProcess::startDetached(program, {}))
        throw CalculatorError(QStringLiteral("Не удалось запустить калькулятор %1.").arg(program));
}

} // namespace accessories
