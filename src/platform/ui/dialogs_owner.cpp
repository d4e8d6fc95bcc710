// Finding the dialogs seam from a widget through the windows around it.
#include "platform/ui/dialogs_owner.h"

#include <QWidget>

namespace ui {

DialogsOwner::~DialogsOwner() = default;

Dialogs* dialogsFor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* owner = dynamic_cast<const DialogsOwner*>(w))
            return &owner->dialogs();
    return nullptr;
}

} // namespace ui
