// A table to be written to a spreadsheet file: titles, typed cells row by row, and a footer row.
#pragma once

#include "platform/money/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace spreadsheet {

// How a value is written: numbers stay numbers, dates stay dates, money keeps two decimals.
enum class CellType {
    Blank,
    Text,
    Integer,  // a whole number
    Money,    // an amount shown with two decimals
    Date,     // a calendar date
    DateTime, // a date with a time of day
    Boolean,
};

struct Cell {
    CellType type = CellType::Blank;
    QVariant value;

    static Cell blank() { return {}; }
    static Cell text(const QString& s) { return {CellType::Text, s}; }
    static Cell integer(qint64 v) { return {CellType::Integer, v}; }
    static Cell money(money::Money v) { return {CellType::Money, QVariant::fromValue(v)}; }
    // A double precision value shown as money (kept exact as far as the double is).
    static Cell money(double v) { return {CellType::Money, v}; }
    static Cell date(const QDate& d) { return {CellType::Date, d}; }
    static Cell dateTime(const QDateTime& t) { return {CellType::DateTime, t}; }
    static Cell boolean(bool b) { return {CellType::Boolean, b}; }
};

// The rows are read one at a time while the file is written, so a register of 100 000 rows is
// never copied into a second table.
class SheetSource {
public:
    virtual ~SheetSource();

    virtual int columnCount() const = 0;
    virtual QString title(int column) const = 0;
    // Width in characters; 0 leaves the spreadsheet's default.
    virtual double width(int column) const;
    virtual int rowCount() const = 0;
    virtual Cell cell(int row, int column) const = 0;
    // The footer row under the rows; not written when every footer cell is blank.
    virtual Cell footer(int column) const;
    bool hasFooter() const;
    // Asked between rows: true stops the writing, which then leaves no file (a cancel).
    virtual bool stopped() const { return false; }
};

} // namespace spreadsheet
