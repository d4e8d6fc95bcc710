// Running slots so that a failure is shown instead of escaping into Qt's dispatch.
#include "platform/ui/guarded.h"

#include "platform/ui/dialogs.h"

namespace ui {

QString failureMessage(const errors::Failure& failure) {
    if (const auto* e = dynamic_cast<const db::Error*>(&failure))
        return db::failureText(*e);
    return failure.message();
}

void showFailure(Dialogs& dialogs, const QString& message) {
    dialogs.message(kFailureCaption, message);
}

void showFailure(Dialogs& dialogs, const errors::Failure& failure) {
    dialogs.message(kFailureCaption, failureMessage(failure));
}

bool guarded(Dialogs& dialogs, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const errors::Failure& e) {
        showFailure(dialogs, e);
    } catch (const std::exception& e) {
        // A fault of the program (a broken invariant, an allocation): said as it is rather than
        // ending the workstation from inside Qt's dispatch.
        showFailure(dialogs, QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace ui
