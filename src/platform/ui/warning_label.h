// A warning line of a window that is read on any window colour.
#pragma once

class QLabel;

namespace ui {

// Dark red text on a pale box of its own, framed: the workstation's window colour (any the
// settings allow, dark or red ones too) never takes the warning's contrast away.
void showAsWarning(QLabel* label);

} // namespace ui
