// Reading a data set the way a test compares it: one column as text.
#pragma once

#include "platform/db/dataset.h"

#include <QStringList>

namespace testsupport {

// The values of the field, row by row, as text.
QStringList columnValues(const db::DataSet& d, const QString& field);

} // namespace testsupport
