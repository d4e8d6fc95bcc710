// The tests a new entrance passes before it is stored, in the order the operator is told about them.
#pragma once

#include <QString>
#include <QVariant>

namespace subscribers {

// What the editor holds for a new entrance.
struct NewEntrance {
    bool cityChosen = false;
    bool streetChosen = false;
    QVariant houseNumber;    // n_dom
    QVariant entranceNumber; // n_podezda
    QVariant warrantyEnd;    // data_nachisl
    QVariant installedOn;    // data_montaga
};

class EntranceChecks {
public:
    // The message of the first missing value (city, street, house number, entrance number,
    // warranty end, installation date), or an empty text when nothing is missing.
    static QString firstMissing(const NewEntrance& entrance);
    // The building stored for an entrance: blanks of every kind trimmed at both ends, in capitals
    // as the other address fields are, "-" when it was left empty.
    static QVariant korpusToStore(const QVariant& korpus);
    // The house letter stored for an entrance: trimmed and in capitals as the building; none
    // (NULL) when it was left empty.
    static QVariant letterToStore(const QVariant& letter);
};

} // namespace subscribers
