#include "tests/support/dataset_values.h"

namespace testsupport {

QStringList columnValues(const db::DataSet& d, const QString& field) {
    QStringList out;
    for (int i = 0; i < d.rowCount(); ++i)
        out << d.value(i, field).toString();
    return out;
}

} // namespace testsupport
