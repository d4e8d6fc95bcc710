// Base of the workstation's modal windows: named, captioned, in the workstation colour.
#pragma once

#include "platform/db/error.h"
#include "platform/errors/failure.h"
#include "platform/ui/base_window.h"
#include "shell/base/shell_context.h"

namespace shell {

// Every window takes the shell context (and is parented to its main window), its object name
// ("TForm16") and its caption. It is modal, painted with the workstation colour, and repainted
// whenever that colour changes (the main window passes the change to its children).
class WorkstationWindow : public ui::BaseWindow {
    Q_OBJECT
public:
    WorkstationWindow(const ShellContext& context, const QString& objectName, const QString& caption);

protected:
    const ShellContext& context() const { return m_context; }
    shell::Workstation& workstation() const { return m_context.workstation; }
    CommandRegistry& commands() const { return m_context.commands; }
    // A statement failure no handler answers with a message of its own: the server's text in an
    // error box ("Ошибка"); the window stays open as it was.
    void showFailure(const QString& serverText);
    // A failure, said as ui::failureMessage() says it: a database failure as what happened (no
    // connection, a refused change, a server error) with the server's text, any other as its
    // message.
    void showError(const errors::Failure& error);
    // Deletes the layout and the child widgets. The destructor of a window whose editors and grids
    // watch data sets it owns calls this first, so that no widget outlives its data set.
    void deleteWidgets();

private:
    ShellContext m_context;
};

} // namespace shell
