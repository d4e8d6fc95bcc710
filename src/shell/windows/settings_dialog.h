// TForm42 "Настройки": the workstation settings dialog (columns, printing, logo, colour, charging).
#pragma once

#include "shell/base/administrator_mode.h"
#include "shell/base/window_on_demand.h"
#include "shell/base/workstation_window.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QListWidget;
class QTabWidget;

namespace shell {

class Workstation;

// Shows the dat.ini keys of the workstation when shown and writes the check boxes and the debt
// threshold back when closed in any way, then lets the workstation re-apply its settings. The
// months per notice are written as soon as they are chosen, the colour only by "Применить".
// The charging page is locked (notice shown, box and list hidden) until administrator mode.
class SettingsDialog : public shell::WorkstationWindow {
    Q_OBJECT
public:
    // The pages of PageControl2, in order.
    enum class Page { Tables = 0, Printing, Colors, Charging, Other };

    // The charging page opens once the administrator mode is on.
    SettingsDialog(const shell::ShellContext& context, const AdministratorMode& administrator);

    // Registers the command Settings (the menu item "Настройки" opens the dialog on its first
    // page); the dialog is made as a child of the main window when first asked for, and kept.
    static OnDemand<SettingsDialog> install(const shell::ShellContext& ctx,
                                            const AdministratorMode& administrator);

    // Shows the dialog modally on the page; returns what Dialogs::showModal returns.
    int openOnPage(Page page);

    // "Печать пустых квитанций" (CheckBox92) as the dialog was last closed: not stored, off at
    // every start of the program; notice printing reads it (linked by the composition root).
    bool printBlankNotices() const { return m_printBlankNotices; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTablesPage();
    QWidget* buildPrintingPage();
    QWidget* buildColorsPage();
    QWidget* buildChargingPage();
    QWidget* buildOtherPage();
    QCheckBox* addCheckBox(int number, const QString& caption, QWidget* parent);

    void loadFromSettings();
    void showLogo(bool reportMissing);
    void storeSettings();
    void updateChargingAccess();

    void chooseLogo();
    void colorListClicked();
    void openPalette();
    void applyColor();
    void monthsChosen(int index);

    Workstation& m_workstation;
    const AdministratorMode& m_administrator;
    QHash<int, QCheckBox*> m_boxes; // every box of the dialog by its number, CheckBox92 too
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_debtEdit = nullptr;  // Edit1
    QLineEdit* m_colorEdit = nullptr; // Edit2
    QListWidget* m_colorList = nullptr;
    QComboBox* m_months = nullptr;       // ComboBox1
    QSpinBox* m_ceilingMonths = nullptr; // SpinEditCeiling
    QLabel* m_logo = nullptr;            // Image1
    QLabel* m_noRights = nullptr;        // Label9
    bool m_loading = false;
    bool m_printBlankNotices = false;
};

} // namespace shell
