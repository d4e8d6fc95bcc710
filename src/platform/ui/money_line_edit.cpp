// Entry field for amounts of money.
#include "platform/ui/money_line_edit.h"

#include "platform/ui/single_line.h"

namespace ui {

MoneyLineEdit::MoneyLineEdit(QWidget* parent) : QLineEdit(parent) {
    KeyFilter::install(this, filterKeys(m_keys));
}

void MoneyLineEdit::setKeys(Keys keys) {
    m_keys = keys;
    KeyFilter::install(this, filterKeys(keys));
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
    case Keys::Any:
        break;
    }
    return KeyFilter::Keys::Any;
}

} // namespace ui
