// A window that holds the Dialogs its widgets use, found from any widget inside it.
#pragma once

class QWidget;

namespace ui {

class Dialogs;

// Implemented by the workstation's windows (BaseWindow and the main window), so that shared
// widget behaviour (a grid's export) reaches the same dialogs seam as the window's own code.
class DialogsOwner {
public:
    virtual ~DialogsOwner();
    virtual Dialogs& dialogs() const = 0;
};

// The dialogs of the nearest window around the widget (the widget itself included) that owns
// some; null when none does.
Dialogs* dialogsFor(const QWidget* widget);

} // namespace ui
