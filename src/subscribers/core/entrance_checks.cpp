// Checks of a new entrance and the stored form of an empty building.
#include "subscribers/core/entrance_checks.h"

namespace subscribers {

namespace {
bool empty(const QVariant& v) {
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}
} // namespace

QString EntranceChecks::firstMissing(const NewEntrance& e) {
    if (!e.cityChosen)
        return QStringLiteral("Выберите город");
    if (!e.streetChosen)
        return QStringLiteral("Выберите улицу");
    if (empty(e.houseNumber))
        return QStringLiteral("Введите номер дома");
    if (empty(e.entranceNumber))
        return QStringLiteral("Ввведите номер подъезда");
    if (empty(e.warrantyEnd))
        return QStringLiteral("Введите дату окончания гарантии");
    if (empty(e.installedOn))
        return QStringLiteral("Введите дату монтажа");
    return QString();
}

QVariant EntranceChecks::korpusToStore(const QVariant& korpus) {
    return korpus.isNull() || korpus.toString().trimmed().isEmpty() ? QVariant(QStringLiteral("-")) : korpus;
}

} // namespace subscribers
