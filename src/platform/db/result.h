// The rows of one statement, kept in the libpq result and converted to values when read.
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <memory>

struct pg_result;

namespace db {

// What kind of value a column holds, taken from the column's type.
enum class FieldType { Integer, Float, Numeric, Text, Date, Timestamp, Boolean, Other };

class Result {
public:
    Result() = default;
    explicit Result(pg_result* res); // takes ownership

    bool isNull() const { return !m_res; }
    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    // Index of the column with that name (case-insensitive), or -1.
    int columnIndex(const QString& name) const;
    FieldType columnType(int column) const;
    // Rows changed by INSERT/UPDATE/DELETE.
    qint64 affectedRows() const;

    bool isNull(int row, int column) const;
    // Typed value: qint64 for integers, double for float and numeric, QString, QDate, QDateTime,
    // bool; an invalid QVariant for NULL.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const;
    // The text form as the server sent it (empty for NULL). Cheap: no conversion.
    QString text(int row, int column) const;
    const char* rawText(int row, int column) const;
    int rawLength(int row, int column) const;

    // Convenience for one-value statements: first column of the first row, invalid when none.
    QVariant scalar() const;

    pg_result* handle() const { return m_res.get(); }

private:
    std::shared_ptr<pg_result> m_res;
};

} // namespace db
