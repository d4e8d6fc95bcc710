// Money: an amount in whole kopecks, with parsing of typed amounts and two-decimal formatting.
#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

namespace money {

// Amounts inside the program are integer kopecks. They come from the database and go back to it as
// exact decimal text (fromDecimal, toFileString). Arithmetic is exact; division is not offered
// (the callers decide how to round).
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromKopecks(qint64 kopecks) { return Money(kopecks); }
    // Rounds to the nearest kopeck, halves away from zero, as the database rounds numeric:
    // the value is taken in its shortest decimal form, so 0.285 becomes 29 kopecks although
    // the double closest to it lies just below. Only for a value that is a double already
    // (a test's expected figure); the program reads amounts with fromDecimal and parse.
    static Money fromDouble(double roubles);
    // Accepts "250", "250,5", "250.50", "-12,30", "+1", blanks (also non-breaking ones) around
    // and between digit groups of three ("1 250,50", "12 345 678"; not "1 2 3" or "1 50"). At
    // most two decimals; anything else gives nothing.
    static std::optional<Money> parse(const QString& text);
    // Reads a decimal number as the database writes numeric: "-1250.5", "0.005", "12". Digits
    // past the second decimal round half away from zero, as the database's round() does, so an
    // unrounded debt reads as the kopecks it is shown as. Nothing for another form ("NaN", an
    // exponent, blanks, a comma) or a value beyond the range of kopecks.
    static std::optional<Money> fromDecimal(QByteArrayView text);

    constexpr qint64 kopecks() const { return m_kopecks; }
    // The nearest double, for a test's comparison with one; never bound or stored.
    double toDouble() const { return double(m_kopecks) / 100.0; }

    // Two decimals with the decimal comma of the Russian locale, no digit grouping: "1250,50".
    QString toString() const;
    // Two decimals in the locale's way, thousands grouped, as grids and footers show amounts:
    // "1 250,50" in the Russian locale (the blank a non-breaking one).
    QString toLocaleString(const QLocale& locale = QLocale()) const;
    // Two decimals with a dot, for files and SQL values: "1250.50".
    QString toFileString() const;

    constexpr bool isZero() const { return m_kopecks == 0; }
    constexpr bool isNegative() const { return m_kopecks < 0; }

    constexpr Money operator-() const { return Money(-m_kopecks); }
    constexpr Money operator+(Money o) const { return Money(m_kopecks + o.m_kopecks); }
    constexpr Money operator-(Money o) const { return Money(m_kopecks - o.m_kopecks); }
    constexpr Money operator*(qint64 times) const { return Money(m_kopecks * times); }
    constexpr Money& operator+=(Money o) {
        m_kopecks += o.m_kopecks;
        return *this;
    }
    constexpr Money& operator-=(Money o) {
        m_kopecks -= o.m_kopecks;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 kopecks) : m_kopecks(kopecks) {}
    QString format(QChar decimalPoint) const;

    qint64 m_kopecks = 0;
};

} // namespace money

// Carried in QVariants by the report engine and the edit buffers of data sets.
Q_DECLARE_METATYPE(money::Money)
