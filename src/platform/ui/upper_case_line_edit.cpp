// Upper-case entry field.
#include "platform/ui/upper_case_line_edit.h"

namespace ui {

UpperCaseLineEdit::UpperCaseLineEdit(QWidget* parent) : QLineEdit(parent) {
    // Any key is allowed until setKeys narrows the set.
    KeyFilter::install(this, KeyFilter::Keys::Any, true);
}

void UpperCaseLineEdit::setKeys(KeyFilter::Keys keys) {
    // Passes the same true flag as the constructor with each new set.
    KeyFilter::install(this, keys, true);
}

} // namespace ui
