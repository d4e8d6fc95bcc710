// Error box for failures a window does not answer itself.
#include "directories/failure_display.h"

#include "platform/ui/dialogs.h"

namespace directories {

void showFailure(ui::Dialogs& dialogs, const QString& serverText) {
    dialogs.message(QStringLiteral("Ошибка"), serverText);
}

} // namespace directories
