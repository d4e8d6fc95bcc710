// The rows of one statement, kept compactly in memory and converted to values when read.
#pragma once

#include "platform/money/money.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <vector>

struct pg_result;

namespace db {

// The rows of a result as one stream of bytes: per value a length prefix (0 for NULL, else the
// length plus one, as a variable-length number), the text and a terminating zero. Compared with
// libpq's own result (a pointer and a length per value) this keeps a whole register in about a
// third of the memory. Rows are appended as they arrive from the server.
//
// Bytes once written are never changed: a copy of a store shares its chunks and copies only the
// list of where each row starts, and it writes rows of its own into chunks of its own. So a copy
// costs a pointer per row, and what one store appends or replaces is never seen by the other.
class RowStore {
public:
    explicit RowStore(int columns);
    RowStore(const RowStore& other);
    RowStore& operator=(const RowStore&) = delete;
    void appendRow(pg_result* singleRow);
    // Appends a copy of one row of another store with the same columns.
    void appendRow(const RowStore& other, int row);
    // Replaces a row with a copy of one row of another store with the same columns.
    void replaceRow(int row, const RowStore& other, int otherRow);
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }
    // Text of a value (zero-terminated) and its length; nullptr for NULL.
    const char* value(int row, int column, int* length) const;

private:
    char* reserve(size_t n);
    // Appends a row from its values (nullptr for NULL) and their lengths.
    template <typename Value> void appendValues(Value value);

    friend class Result;

    int m_columns;
    std::vector<std::shared_ptr<char[]>> m_chunks;
    // The free end of the last chunk, which only this store writes into (0 and 0 in a copy, which
    // starts a chunk of its own).
    size_t m_chunkUsed = 0, m_chunkSize = 0;
    std::vector<const char*> m_rows; // first byte of each row
    // Tells this store from every other in the cache of the row read last (see value()).
    quint64 m_serial;
    // The results that hold this store (see Result): one alone may change it in place.
    mutable std::atomic<int> m_holders{0};
};

// What kind of value a column holds, taken from the column's type.
enum class FieldType { Integer, Float, Numeric, Text, Date, Timestamp, Boolean, Other };

// A copy of a result is a snapshot: it keeps exactly the rows it had, whatever is appended to or
// replaced in the result it was copied from (copy on write), so a copy can be read on another
// thread while the original goes on growing. Copying costs a pointer per row at most, and only
// when one of the two is changed afterwards. One Result object itself is not to be used on two
// threads at once.
class Result {
public:
    Result() = default;
    explicit Result(pg_result* res); // takes ownership; rows read from it
    // Takes ownership of a result describing the columns (and the command's status), with the
    // rows held in a store that nobody else holds.
    Result(pg_result* description, std::shared_ptr<RowStore> rows);
    Result(const Result& other);
    Result(Result&& other) noexcept;
    Result& operator=(const Result& other);
    Result& operator=(Result&& other) noexcept;
    ~Result();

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
    // Typed value: qint64 for integers, double for float, QString, QDate, QDateTime, bool; an
    // invalid QVariant for NULL. A numeric comes as its exact decimal text ("1250.50", as the
    // server wrote it): money() and db::toMoney() read it to the kopeck, and bound as a
    // parameter it goes back unchanged, so no amount passes through a double.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const;
    // An amount: a numeric (or integer, or double precision as the server writes it) value to
    // the kopeck; nothing for NULL or a value that is not an amount (see Money::fromDecimal).
    std::optional<money::Money> money(int row, int column) const;
    // The text form as the server sent it (empty for NULL). Cheap: no conversion.
    QString text(int row, int column) const;
    const char* rawText(int row, int column) const;
    int rawLength(int row, int column) const;

    // Appends the rows of another result of the same statement (a further page of a cursor).
    // Copies of this result made before keep the rows they had.
    void appendRows(const Result& more);
    // Replaces row `row` with row `otherRow` of another result of the same statement (the row
    // read again). Copies of this result made before keep the row as it was.
    void replaceRow(int row, const Result& other, int otherRow);

    // Convenience for one-value statements: first column of the first row, invalid when none.
    QVariant scalar() const;

    pg_result* handle() const { return m_res.get(); }

    // Numbers in the server's text form, read the same way whatever the process's locale
    // (a Russian locale would otherwise stop "123.45" at the point).
    static double parseFloat(const char* text, int length);
    static qint64 parseInteger(const char* text, int length);

    // Exact order of two numbers in the server's decimal text ("-12.5" < "3" < "3.001"): negative,
    // zero or positive.
    static int compareDecimal(QByteArrayView a, QByteArrayView b);

private:
    const char* cell(int row, int column, int* length) const;
    void hold();
    void release();
    // The store to change: this result's own, or a copy of it when another result holds it too.
    RowStore& ownRows();

    std::shared_ptr<pg_result> m_res;
    std::shared_ptr<RowStore> m_rows;
};

// The amount a value holds: a Money, an exact decimal text (a numeric as read, "1250.50"), or
// whole roubles as an integer. Nothing for NULL and for any other value (a double among them,
// whose decimal digits are not exact, or a text typed with a comma that was not an amount).
std::optional<money::Money> toMoney(const QVariant& value);
// The amount a value gives without rounding: as toMoney, but a text with more than two decimals
// gives nothing, so that a typed "1.999" is never stored as 2,00.
std::optional<money::Money> exactMoney(const QVariant& value);

} // namespace db
