// Base of the workstation's dialogs: workstation colour, kept size, access to settings and dialogs.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

namespace settings {
class WorkstationSettings;
}

namespace ui {

class Dialogs;

// A window gets the workstation colour (dat.ini "Edits"/"Edit2") on itself and on the panels it
// names with addColorPanel() whenever applyWorkstationColor() is called (the shell calls it at
// start-up and after "Применить"). A window whose size is kept calls keepSize(formNumber): its
// size is read from section "Form<n>" each time it is shown and written back when it is hidden.
// The main window, a QMainWindow, uses WindowColor directly.
class BaseWindow : public QDialog {
    Q_OBJECT
public:
    BaseWindow(settings::WorkstationSettings& settings, Dialogs& dialogs, QWidget* parent = nullptr);

    settings::WorkstationSettings& workstationSettings() const { return m_settings; }
    Dialogs& dialogs() const { return m_dialogs; }

    // Panels painted with the window colour besides the window itself.
    void addColorPanel(QWidget* panel);
    // The window and its panels: the widgets the shell colours.
    QList<QWidget*> colorTargets();
    void applyWorkstationColor();

    void keepSize(int formNumber);
    int keptSizeForm() const { return m_sizeForm; }
    void restoreSize();
    void saveSize();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    settings::WorkstationSettings& m_settings;
    Dialogs& m_dialogs;
    QList<QPointer<QWidget>> m_colorPanels;
    int m_sizeForm = 0;
};

} // namespace ui
