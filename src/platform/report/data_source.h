// The rows a report reads through one data set name (frxDBDataset1...).
#pragma once

#include <QString>
#include <QVariant>

namespace report {

// A read-only table: rows in print order, fields looked up by name (case-insensitive).
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    // Index of the field, or -1 when the source has no such field.
    virtual int fieldIndex(const QString& name) const = 0;
    // Typed value of a field; an invalid QVariant for NULL or out of range.
    virtual QVariant value(int row, int field) const = 0;
};

} // namespace report
