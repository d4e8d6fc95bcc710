// Messages of the register export.
#include "bankexport/core/export_error.h"

#include "notices/codes/notice_codes.h"

namespace bankexport {

// The account goes in as plain decimal digits after the text, with nothing between them: account
// 1042 ends the message with "л. счет 1042".
ExportError ExportError::missingTariff(qint64 account) {
    return ExportError(QStringLiteral("Не задан тариф абонента, л. счет ") + QString::number(account));
}

ExportError ExportError::badLength(int row) {
    return ExportError(QStringLiteral("Длина поля в строке %1 не является числом").arg(row));
}

ExportError ExportError::invalidInn() {
    return ExportError(notices::invalidInnMessage() +
                       QStringLiteral(": поле \"Штрих-код\" не может быть выгружено"));
}

ExportError ExportError::amountOutOfBarcode(qint64 account) {
    return ExportError(QStringLiteral("Сумма к оплате не помещается в штрих-код, л. счет ") +
                       QString::number(account));
}

// The file name is appended as given. A non-empty reason is put on a second line after a newline.
// An empty reason leaves only the first sentence, with no trailing newline.
ExportError ExportError::notSaved(const QString& fileName, const QString& reason) {
    QString text = QStringLiteral("Реестр абонентов не сохранен в файл ") + fileName;
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    return ExportError(text);
}

} // namespace bankexport
