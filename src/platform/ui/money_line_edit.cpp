// Entry field for amounts of money.
#include "platform/ui/money_line_edit.h"

#include "platform/ui/single_line.h"

#include <QValidator>

namespace ui {

namespace {

// Refuses a text of more digits than the field holds; whether it reads as an amount is the
// window's question, asked on saving.
class DigitLimit : public QValidator {
public:
    DigitLimit(int digits, QObject* parent) : QValidator(parent), m_digits(digits) {}
    State validate(QString& input, int&) const override {
        int n = 0;
        for (const QChar c : input)
            if (c.isDigit())
                ++n;
        return n <= m_digits ? Acceptable : Invalid;
    }

private:
    int m_digits;
};

} // namespace

MoneyLineEdit::MoneyLineEdit(QWidget* parent) : QLineEdit(parent) {
    KeyFilter::install(this, filterKeys(m_keys));
}

void MoneyLineEdit::setKeys(Keys keys) {
    m_keys = keys;
    KeyFilter::install(this, filterKeys(keys));
}

void MoneyLineEdit::setMaxDigits(int digits) {
    m_maxDigits = digits;
    setValidator(digits > 0 ? new DigitLimit(digits, this) : nullptr);
}

std::optional<money::Money> MoneyLineEdit::read(const QString& text) {
    return money::Money::parse(singleLine(text));
}

KeyFilter::Keys MoneyLineEdit::filterKeys(Keys keys) {
    switch (keys) {
    case Keys::Unsigned:
        return KeyFilter::Keys::DigitsSeparators;
    case Keys::Signed:
        return KeyFilter::Keys::DigitsSeparatorsMinus;
    case Keys::SignedOneSeparator:
        return KeyFilter::Keys::DigitsSeparatorMinus;
    case Keys::Any:
        break;
    }
    return KeyFilter::Keys::Any;
}

} // namespace ui
