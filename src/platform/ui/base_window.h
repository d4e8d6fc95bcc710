// Base of the workstation's dialogs: workstation colour, kept size, keys, access to settings and dialogs.
#pragma once

#include "platform/ui/dialogs_owner.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QPushButton;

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
//
// Keys. No push button of the window is auto-default (also buttons added after construction), so
// a button never becomes the window's default by being first or by taking the focus. Enter on a
// focused push button clicks that button; Enter anywhere else clicks the one default button the
// window names with setDefaultButton() (nothing when it names none), or the button a field names
// with setEnterButton(). Escape rejects the window.
// Each press runs one action: a window does not also connect returnPressed of its fields to the
// action of its default button.
class BaseWindow : public QDialog, public DialogsOwner {
    Q_OBJECT
public:
    BaseWindow(settings::WorkstationSettings& settings, Dialogs& dialogs, QWidget* parent = nullptr);

    settings::WorkstationSettings& workstationSettings() const { return m_settings; }
    Dialogs& dialogs() const override { return m_dialogs; }

    // Panels painted with the window colour besides the window itself.
    void addColorPanel(QWidget* panel);
    // The window and its panels: the widgets the shell colours.
    QList<QWidget*> colorTargets();
    void applyWorkstationColor();

    void keepSize(int formNumber);
    void restoreSize();
    void saveSize();

    // The button Enter clicks; null for none. Every other push button of the window loses the
    // default mark. A button marked with QPushButton::setDefault counts as named too.
    void setDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const;
    // Enter in this field (or in a widget inside it) clicks this button instead of the default
    // one: a search box beside its own button.
    void setEnterButton(QWidget* field, QPushButton* button);

    // Shown in the middle of the screen's free area each time, whatever the parent's geometry
    // (the main window may still be hidden, or not yet maximised, when the window comes up).
    void setCentredOnScreen(bool on) { m_centred = on; }

    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class ButtonWatcher;
    void clearAutoDefault(QObject* root);

    settings::WorkstationSettings& m_settings;
    Dialogs& m_dialogs;
    QList<QPointer<QWidget>> m_colorPanels;
    ButtonWatcher* m_watcher;
    QPointer<QPushButton> m_defaultButton;
    QList<QPair<QPointer<QWidget>, QPointer<QPushButton>>> m_enterButtons;
    int m_sizeForm = 0;
    bool m_centred = false;
};

} // namespace ui
