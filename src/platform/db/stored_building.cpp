// The building of a stored address.
#include "platform/db/stored_building.h"

namespace db {

bool hasBuilding(const QVariant& korpus) {
    if (!korpus.isValid() || korpus.isNull())
        return false;
    // The text is trimmed, so a value of blanks only or " - " also counts as no building.
    const QString text = korpus.toString().trimmed();
    return !text.isEmpty() && text != QLatin1String("-");
}

QString buildingText(const QVariant& korpus, const QString& label) {
    // The building is trimmed as in the test, so " А" with "корп. " gives "корп. А".
    return hasBuilding(korpus) ? label + korpus.toString().trimmed() : QString();
}

} // namespace db
