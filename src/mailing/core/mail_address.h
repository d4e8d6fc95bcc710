// The e-mail address of a subscriber's card, checked before anything is sent to it.
#pragma once

#include <QString>

namespace mailing {

// Whether the text (blanks around it aside) is one plain address "local@domain.tld": no display
// name, no second address, no blanks or control characters (so nothing can be smuggled into the
// message's headers), a dot-atom local part of at most 64 characters and a domain of letters,
// digits and hyphens with at least two labels. Addresses with non-Latin letters are refused, as
// not every server takes them.
bool isValidAddress(const QString& text);

} // namespace mailing
