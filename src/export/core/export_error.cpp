// Messages of the register export.
#include "export/core/export_error.h"

namespace bankexport {

// Each factory only wraps a ready text; the account is appended in decimal, so account 1205 ends
// the message with "л. счет 1205".
ExportError ExportError::missingTariff(qint64 account) {
    return ExportError(QStringLiteral("Не задан тариф абонента, л. счет ") + QString::number(account));
}

ExportError ExportError::badLength(int row) {
    return ExportError(QStringLiteral("Длина поля в строке %1 не является числом").arg(row));
}

ExportError ExportError::notSaved(const QString& fileName, const QString& reason) {
    QString text = QStringLiteral("Реестр абонентов не сохранен в файл ") + fileName;
    // An empty reason leaves only the first sentence; otherwise the reason follows on its own
    // line.
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    return ExportError(text);
}

} // namespace bankexport
