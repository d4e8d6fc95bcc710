// The building of a stored address: an entrance without one prints none, with no label either.
#pragma once

#include <QString>
#include <QVariant>

namespace db {

// Whether a stored building names one: NULL, an empty or blank text and "-" (the form the
// entrance editor stores) all say the house has no buildings.
bool hasBuilding(const QVariant& korpus);
// The label and the building ("корп. " and "А" give "корп. А"), or nothing without a building,
// so that no address reads "корп. -" or "корп." followed by nothing.
QString buildingText(const QVariant& korpus, const QString& label);

} // namespace db
