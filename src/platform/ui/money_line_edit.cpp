// Entry field for amounts of money.
#include "platform/ui/money_line_edit.h"

#include "platform/ui/key_filter.h"
#include "platform/ui/single_line.h"

namespace ui {

MoneyLineEdit::MoneyLineEdit(QWidget* parent) : QLineEdit(parent) {
    KeyFilter::install(this, KeyFilter::Keys::DigitsSeparators);
}

std::optional<money::Money> MoneyLineEdit::read(const QString& text) {
    return money::Money::parse(singleLine(text));
}

} // namespace ui
