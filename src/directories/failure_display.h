// How a failure that a window does not turn into its own message is shown to the operator.
#pragma once

#include <QString>

namespace ui {
class Dialogs;
}

namespace directories {

// A statement failure no handler answers with a message of its own: the server's text in an
// error box; the window stays open as it was.
void showFailure(ui::Dialogs& dialogs, const QString& serverText);

} // namespace directories
