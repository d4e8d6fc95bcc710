// A failure of building or saving a register, with the message the operator is shown.
#pragma once

#include "platform/errors/failure.h"

namespace bankexport {

class ExportError : public errors::Failure {
public:
    explicit ExportError(const QString& message) : errors::Failure(message) {}

    // "Не задан тариф абонента, л. счет N": the amount to pay of that subscriber is unknown.
    static ExportError missingTariff(qint64 account);
    // "Длина поля в строке N не является числом": a line row's length is not a whole number.
    static ExportError badLength(int row);
    // The requisites' taxpayer number is not 10 or 12 digits, so no "Штрих-код" can be made.
    static ExportError invalidInn();
    // The amount to pay of that subscriber does not fit the barcode's ten-digit amount field.
    static ExportError amountOutOfBarcode(qint64 account);
    // The register could not be written to the file.
    static ExportError notSaved(const QString& fileName, const QString& reason);
};

} // namespace bankexport
