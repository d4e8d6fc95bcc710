// Running slots so that a failure is shown instead of escaping into Qt's dispatch.
#include "platform/ui/guarded.h"

#include "platform/db/failure_text.h"
#include "platform/ui/dialogs.h"

namespace ui {

void showFailure(Dialogs& dialogs, const QString& message) {
    dialogs.message(kFailureCaption, message);
}

void showFailure(Dialogs& dialogs, const db::Error& error) {
    dialogs.message(kFailureCaption, db::failureText(error));
}

bool guarded(Dialogs& dialogs, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const db::Error& e) {
        showFailure(dialogs, e);
    } catch (const std::exception& e) {
        showFailure(dialogs, QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace ui
