/*
 * Wraps every event dispatch so that an exception escaping a handler is caught and passed to a
 * replaceable failure handler, which by default shows a modal critical message box with an OK
 * button.
 */
#include "shell/windows/guarded_application.h"

#include "platform/errors/failure.h"
#include "platform/ui/guarded.h"
#include "platform/ui/modal_loop.h"

#include <QMessageBox>

namespace shell {

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv), m_onFailure([](const QString& text) {
          QMessageBox box(QMessageBox::Critical, ui::kFailureCaption, text, QMessageBox::Ok);
          ui::execModal(box);
      }) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const errors::Failure& e) {
        m_onFailure(ui::failureMessage(e));
    } catch (const std::exception& e) {
        m_onFailure(QString::fromUtf8(e.what()));
    }
    // Reached only after a caught exception; the event is then reported as not handled.
    return false;
}

} // namespace shell
