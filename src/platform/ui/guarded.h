// The one way a window's slot reports a failure: a message "Ошибка" with the failure's own text.
#pragma once

#include "platform/db/error.h"
#include "platform/db/failure_text.h"
#include "platform/errors/failure.h"

#include <QObject>
#include <functional>

namespace ui {

class Dialogs;

// The caption under which every failure is shown.
inline const QString& kFailureCaption = db::kFailureCaption;

// The text a failure is shown with: a database error as what happened (no connection, a refused
// change, a server error) with the server's text on the next line; any other failure as its
// message, the operator's text.
QString failureMessage(const errors::Failure& failure);

// Shows a failure under the caption "Ошибка": a text of the window's own as it is, a failure as
// failureMessage() says it.
void showFailure(Dialogs& dialogs, const QString& message);
void showFailure(Dialogs& dialogs, const errors::Failure& failure);

// Runs the work of a slot. A failure it throws (errors::Failure, or any other std::exception)
// stops the work, is shown once with showFailure() and goes no further, so no exception ever
// travels through Qt's signal dispatch. Returns whether the work finished.
bool guarded(Dialogs& dialogs, const std::function<void()>& work);

// A slot for QObject::connect that runs the work guarded:
//     connect(button, &QPushButton::clicked, this, ui::guardedSlot(m_dialogs, [this] { save(); }));
template <typename Work> auto guardedSlot(Dialogs& dialogs, Work work) {
    return [&dialogs, work = std::move(work)]() { guarded(dialogs, work); };
}

// Shows every failure a source reports as a value through a signal carrying a db::Error (the
// data sets' and the workstation's failed()), for as long as the context lives:
//     ui::showFailuresOf(m_dialogs, &ws, &shell::Workstation::failed, this);
template <typename Sender, typename Signal>
QMetaObject::Connection showFailuresOf(Dialogs& dialogs, const Sender* sender, Signal signal,
                                       const QObject* context) {
    return QObject::connect(sender, signal, context,
                            [&dialogs](const db::Error& e) { showFailure(dialogs, e); });
}

} // namespace ui
