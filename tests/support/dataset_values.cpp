#include "tests/support/dataset_values.h"

#include <QSignalSpy>

namespace testsupport {

QStringList columnValues(const db::DataSet& d, const QString& field) {
    QStringList out;
    for (int i = 0; i < d.rowCount(); ++i)
        out << d.value(i, field).toString();
    return out;
}

bool firstPageTaken(db::DataSet& d) {
    // The loop is left as the page is announced, before the timer that asks for the next one.
    QSignalSpy announced(&d, &db::DataSet::readStateChanged);
    while (d.isLoading())
        if (!announced.wait(30000))
            return false;
    return true;
}

} // namespace testsupport
