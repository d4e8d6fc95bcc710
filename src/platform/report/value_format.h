// How a value of an expression is written: a number pattern ("0,00", "# ##0.00", "0") or a date pattern.
#pragma once

#include "platform/money/money.h"

#include <QString>
#include <QVariant>

namespace report {

// Number patterns use only '0', '#', ',', '.' and blanks: the last ',' or '.' is the decimal
// separator (written as given), the count of characters after it the decimals, and a blank in
// the integer part groups thousands with a blank. Rounding is half away from zero.
// Any other pattern is a date pattern in Qt's notation ("dd.MM.yyyy").
class ValueFormat {
public:
    ValueFormat() = default;
    static ValueFormat parse(const QString& pattern);

    bool isEmpty() const { return m_kind == Kind::None; }
    QString apply(const QVariant& value) const;

    // The default text of a value: whole numbers without decimals, others (amounts among them)
    // with up to two decimals and a comma, dates as dd.MM.yyyy, NULL as empty.
    static QString plain(const QVariant& value);
    // Writes a number with `decimals` digits after `separator`, optionally grouping thousands.
    static QString number(double value, int decimals, QChar separator, bool group);
    // The same for an amount, exactly.
    static QString number(money::Money value, int decimals, QChar separator, bool group);

private:
    enum class Kind { None, Number, Date };
    Kind m_kind = Kind::None;
    int m_decimals = 0;
    QChar m_separator = QLatin1Char(',');
    bool m_group = false;
    QString m_datePattern;
};

} // namespace report
