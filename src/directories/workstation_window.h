// Base of the directory and entrance windows: a named modal window in the workstation colour.
#pragma once

#include "platform/ui/base_window.h"

namespace app {
class Workstation;
}

namespace directories {

// Takes the object name and caption, is modal, is painted with the workstation colour and again
// whenever that colour changes.
class WorkstationWindow : public ui::BaseWindow {
    Q_OBJECT
public:
    WorkstationWindow(app::Workstation& workstation, ui::Dialogs& dialogs, const QString& objectName,
                      const QString& caption, QWidget* parent = nullptr);

protected:
    app::Workstation& workstation() const { return m_workstation; }
    // A statement failure no handler answers with a message of its own: the server's text in an
    // error box ("Ошибка"); the window stays open as it was.
    void showFailure(const QString& serverText);
    // Deletes the layout and the child widgets. The destructor of a window whose editors and grids
    // watch data sets it owns calls this first, so that no widget outlives its data set.
    void deleteWidgets();

private:
    app::Workstation& m_workstation;
};

} // namespace directories
