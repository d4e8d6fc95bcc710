// Entry field for an amount of money that is read exactly, to the kopeck, or refused.
#pragma once

#include "platform/money/money.h"
#include "platform/ui/key_filter.h"

#include <QLineEdit>
#include <optional>

namespace ui {

// The one entry of amounts. By default digits, commas and points are typed (other keys are
// swallowed); money() reads the whole text as one amount with at most two decimals, with a
// comma or a point, so "250,50" and "250.50" are the same amount and a text such as "1,2,3" or
// "1,999" gives nothing: the window refuses it with its message instead of storing 1,23 or 2,00.
class MoneyLineEdit : public QLineEdit {
    Q_OBJECT
public:
    // Which keys the entry takes.
    enum class Keys {
        Unsigned,           // digits, commas and points
        Signed,             // the same and a leading minus (a debt paid ahead is negative)
        SignedOneSeparator, // digits, one comma or point and a leading minus (a threshold kept as typed)
        Any,                // every key: the window reads the text and names what is wrong with it
    };

    explicit MoneyLineEdit(QWidget* parent = nullptr);

    std::optional<money::Money> money() const { return read(text()); }
    void setKeys(Keys keys);
    // At most this many digits (blanks, separators and a sign do not count); a key or a paste that
    // would make more is refused whole, never cut to fit. 0: no limit.
    void setMaxDigits(int digits);
    int maxDigits() const { return m_maxDigits; }
    Keys keys() const { return m_keys; }

    // The amount a typed or pasted text stands for: "250", "250,5", "250,50" and "250.50" read;
    // line breaks and blanks around the text are dropped first; anything else gives nothing.
    static std::optional<money::Money> read(const QString& text);
    // The key filter of an amount entry.
    static KeyFilter::Keys filterKeys(Keys keys);

private:
    Keys m_keys = Keys::Unsigned;
    int m_maxDigits = 0;
};

} // namespace ui
