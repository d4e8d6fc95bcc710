// Key filters for line edits: the sets of characters an entry field accepts, and forced capitals.
#pragma once

#include <QValidator>

class QLineEdit;

namespace ui {

// A validator that refuses any text with a character outside its set, so a key that would put
// one there is swallowed (Backspace and Delete always work: they only remove characters). Line
// breaks in pasted text become blanks before the set is checked. With upper case on, letters
// become capitals as they are typed or pasted.
class KeyFilter : public QValidator {
    Q_OBJECT
public:
    enum class Keys {
        Any,                   // every character
        Digits,                // 0-9
        DigitsMinus,           // 0-9 and "-"
        DigitsComma,           // 0-9 and one comma: money such as "250,50"
        DigitsCommaMinus,      // 0-9, one comma and a leading minus: "-250,50"
        DigitsSeparators,      // 0-9, commas and points: an amount typed with either separator ("150,50"
                               // or "150.50"); its reader refuses "1,2,3" rather than having a second
                               // separator swallowed into "1,23" or a point into "15050"
        DigitsSeparatorsMinus, // the same with a leading minus: an amount that may be negative
        DigitsSeparatorMinus,  // digits, one comma or point, a leading minus: a setting's amount
    };

    explicit KeyFilter(Keys keys, QObject* parent = nullptr);
    KeyFilter(Keys keys, bool upperCase, QObject* parent = nullptr);

    Keys keys() const { return m_keys; }
    bool upperCase() const { return m_upperCase; }

    State validate(QString& input, int& pos) const override;
    // True when the text contains only characters of the set (upper case aside).
    bool accepts(const QString& text) const;

    // What the set takes, in the operator's words; empty for Keys::Any.
    static QString refusalText(Keys keys);

    // Installs a new filter on the edit (replacing its validator) and returns it. A key or a
    // pasted text the filter refuses changes nothing and is said beside the edit (refusalText as
    // a tip under it), so a refused character is never dropped unnoticed.
    static KeyFilter* install(QLineEdit* edit, Keys keys, bool upperCase = false);

private:
    Keys m_keys;
    bool m_upperCase = false;
};

} // namespace ui
