// A window's own message about a change the server refused, with the server's words under it.
#pragma once

#include <QString>

namespace ui {

// The window's message (the operator's text of a refusal the window recognises: a duplicate, a
// row still referred to) followed on the next line by what the server itself said, so that the
// constraint or row it names is not hidden; the message alone when the server said nothing.
inline QString withServerText(const QString& message, const QString& serverText) {
    return serverText.isEmpty() ? message : message + QLatin1Char('\n') + serverText;
}

} // namespace ui
