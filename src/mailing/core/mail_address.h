// The e-mail address of a subscriber's card, checked before anything is sent to it.
#pragma once

#include <QString>

namespace mailing {

// Whether the text (blanks around it aside) is one plain address "local@domain.tld": no display
// name, no second address, no blanks or control characters (so nothing can be smuggled into the
// message's headers), a dot-atom local part of at most 64 characters and a domain of letters,
// digits and hyphens with at least two labels. A domain of other letters (почта.рф) counts in its
// ASCII form (xn--80a1acny.xn--p1ai); a local part of non-Latin letters is refused, as not every
// server takes one.
bool isValidAddress(const QString& text);

// The address as it is sent: blanks around it removed and an internationalised domain in its
// ASCII form; the text itself when it is no address.
QString asciiAddress(const QString& text);

// What an operator is told of an address typed on a subscriber's card that cannot be mailed to;
// empty when it can, or when none is typed (blanks only).
QString cardAddressProblem(const QString& text);

} // namespace mailing
