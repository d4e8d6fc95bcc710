// Reading a data set the way a test compares it: one column as text.
#pragma once

#include "platform/db/dataset.h"

#include <QStringList>

namespace testsupport {

// The values of the field, row by row, as text.
QStringList columnValues(const db::DataSet& d, const QString& field);

// Waits in the event loop until the data set's first page, read by a worker, has been taken (at
// once when it is not loading), and leaves the loop right then: the further pages a list reads in
// the background are not read meanwhile. False when it did not come within 30 s.
bool firstPageTaken(db::DataSet& d);

} // namespace testsupport
