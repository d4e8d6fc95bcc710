// How the values of another set-up's register are read as this program's: which kinds of column
// take which, and the SQL expressions that convert them exactly or say that they cannot be.
#pragma once

#include "setup/adoption_catalog.h"

#include <QString>

namespace setup::adoptionvalues {

// An amount of this program: numeric to the kopeck.
bool isMoney(const CatalogColumn& ours);
// The server's own money type, exact to its currency's fractions.
bool isMoneyType(const CatalogColumn& theirs);
// Whether their column's values can go into ours.
bool compatible(const CatalogColumn& ours, const CatalogColumn& theirs);
// A money column of ours (numeric with kopecks) fed from values that may hold fractions of a kopeck.
bool needsRounding(const CatalogColumn& ours, const CatalogColumn& theirs);
// Whether a text holds a value of the column's kind, as the server writes one (a condition over
// the text; its cast is safe where it holds).
QString textOfKind(const QString& value, const CatalogColumn& column);
// A condition: the text is there but no amount (digits with a point or a comma before the
// fractions, blanks around).
QString notAnAmount(const QString& value);
// A stored amount as an exact numeric (NULL for a text that is no amount).
QString exactAmount(const QString& value, const CatalogColumn& theirs);

} // namespace setup::adoptionvalues
